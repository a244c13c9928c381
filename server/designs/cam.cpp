/*
 * Builds the table of CAM routes. The handler for changing settings captures its own copy of the
 * application state, so it does not depend on the reference passed in here.
 */
#include "server/designs/design_routes.h"

#include "server/designs/cam_settings_route.h"

namespace kolvo::server {

RouteTable cam_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/cam/machines", "listCamMachines", BodyKind::none, not_built("listCamMachines"));
  table.add("GET", "/cam/tools", "listCamTools", BodyKind::none, not_built("listCamTools"));
  table.add("PATCH", "/designs/{id}/cam", "setCamSettings", BodyKind::record,
            [state](service::Request& request) { return set_cam_settings(state, request); });
  return table;
}

}  // namespace kolvo::server
