#include "server/designs/design_routes.h"

#include "server/designs/cam_library_routes.h"
#include "server/designs/cam_settings_route.h"

namespace kolvo::server {

RouteTable cam_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/cam/machines", "listCamMachines", BodyKind::none,
            [state](service::Request&) { return list_cam_machines(state); });
  table.add("GET", "/cam/tools", "listCamTools", BodyKind::none,
            [state](service::Request& request) { return list_cam_tools(state, request); });
  table.add("PATCH", "/designs/{id}/cam", "setCamSettings", BodyKind::record,
            [state](service::Request& request) { return set_cam_settings(state, request); });
  return table;
}

}  // namespace kolvo::server
