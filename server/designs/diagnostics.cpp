#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable diagnostics_routes(const AppState& /*state*/) {
  RouteTable table;
  table.add("GET", "/designs/{id}/diagnostics/file", "getDesignFile", BodyKind::none, not_built("getDesignFile"));
  return table;
}

}  // namespace kolvo::server
