/*
 * Binds five paths under one design id to their handlers: four GETs for the sheet, tabs,
 * placements and warnings, and the POST that runs the export.
 */
#include "server/designs/design_routes.h"

#include "server/designs/files_routes.h"

#include "server/designs/renders/sheet.h"
#include "server/designs/renders/views.h"
#include "server/designs/renders/warnings.h"

namespace kolvo::server {

// The lambdas capture `state` by value, so the returned table does not need the caller's object to
// outlive it. No route here declares a body, the export included.
RouteTable renders_routes(const AppState& state) {
  RouteTable table;
  table.add("GET", "/designs/{id}/sheet", "getSheet", BodyKind::none,
            [state](service::Request& request) { return sheet_route(state, request); });
  table.add("GET", "/designs/{id}/tabs", "getTabs", BodyKind::none,
            [state](service::Request& request) { return tabs_route(state, request); });
  table.add("GET", "/designs/{id}/placements", "getPlacements", BodyKind::none,
            [state](service::Request& request) { return placements_route(state, request); });
  table.add("GET", "/designs/{id}/warnings", "designWarnings", BodyKind::none,
            [state](service::Request& request) { return design_warnings_route(state, request); });
  table.add("POST", "/designs/{id}/export", "export", BodyKind::none,
            [state](service::Request& request) { return export_bundle_route(state, request); });
  return table;
}

}  // namespace kolvo::server
