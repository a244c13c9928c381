/*
 * Builds the route table for a design's rendered views, sending sheet requests to sheet_route.
 */
#include "server/designs/design_routes.h"

#include "server/designs/renders/sheet.h"

namespace kolvo::server {

RouteTable renders_routes(const AppState& state) {
  RouteTable table;
  // The handler captures its own copy of the state, because it runs after this function's
  // reference argument may be gone.
  table.add("GET", "/designs/{id}/sheet", "getSheet", BodyKind::none,
            [state](service::Request& request) { return sheet_route(state, request); });
  table.add("GET", "/designs/{id}/tabs", "getTabs", BodyKind::none, not_built("getTabs"));
  table.add("GET", "/designs/{id}/placements", "getPlacements", BodyKind::none, not_built("getPlacements"));
  table.add("GET", "/designs/{id}/warnings", "designWarnings", BodyKind::none, not_built("designWarnings"));
  table.add("POST", "/designs/{id}/export", "export", BodyKind::none, not_built("export"));
  return table;
}

}  // namespace kolvo::server
