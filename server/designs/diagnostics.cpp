/*
 * Registers one bodiless GET route that hands the request to get_design_file_route with its own
 * copy of the state.
 */
#include "server/designs/design_routes.h"

#include "server/designs/files_routes.h"

namespace kolvo::server {

RouteTable diagnostics_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/designs/{id}/diagnostics/file", "getDesignFile", BodyKind::none,
            [state](service::Request& request) { return get_design_file_route(state, request); });
  return table;
}

}  // namespace kolvo::server
