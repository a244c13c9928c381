/*
 * Joins the core design routes with the other groups' tables into the single table it returns.
 */
#include "server/designs/design_routes.h"

namespace kolvo::server {

RouteTable design_router(AppState state) {
  RouteTable table = core_design_routes(state);
  // A group's routes reach the result only through a merge here, in the order the header gives.
  table.merge(renders_routes(state));
  table.merge(cam_routes(state));
  table.merge(components_routes(state));
  table.merge(decals_routes(state));
  table.merge(diagnostics_routes(state));
  table.merge(export_routes(state));
  table.merge(files_routes(state));
  table.merge(folder_routes(state));
  table.merge(layout_routes(state));
  table.merge(previews_routes(state));
  table.merge(stocks_routes(state));
  return table;
}

}  // namespace kolvo::server
