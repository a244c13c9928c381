#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable export_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("POST", "/designs/{id}/export-job", "exportJob", BodyKind::record, not_built("exportJob"));
  return table;
}

}  // namespace kolvo::server
