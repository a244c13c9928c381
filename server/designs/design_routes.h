// The design routes: the open design and what lies around it (items, decals,
// stocks, layout, views, files and exports, the component and stock libraries,
// the CAM application's machines and tools), each group a router of its own.
#pragma once

#include "server/safety/route_table.h"
#include "server/state/server_state.h"

namespace kolvo::server {

// Every design route, state bound, in registration order: the core group and
// then renders, cam, components, decals, diagnostics, export, files, folder,
// layout, previews and stocks.
RouteTable design_router(AppState state);

RouteTable core_design_routes(const AppState& state);
RouteTable renders_routes(const AppState& state);
RouteTable cam_routes(const AppState& state);
RouteTable components_routes(const AppState& state);
RouteTable decals_routes(const AppState& state);
RouteTable diagnostics_routes(const AppState& state);
RouteTable export_routes(const AppState& state);
RouteTable files_routes(const AppState& state);
RouteTable folder_routes(const AppState& state);
RouteTable layout_routes(const AppState& state);
RouteTable previews_routes(const AppState& state);
RouteTable stocks_routes(const AppState& state);

}  // namespace kolvo::server
