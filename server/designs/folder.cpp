#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable folder_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("POST", "/designs/{id}/export/files", "exportToFolder", BodyKind::record, not_built("exportToFolder"));
  return table;
}

}  // namespace kolvo::server
