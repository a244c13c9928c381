/*
 * Binds the export-job POST route to its handler, which keeps its own copy of the application
 * state.
 */
#include "server/designs/design_routes.h"
#include "server/designs/export_job.h"

namespace kolvo::server {

RouteTable export_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs/{id}/export-job", "exportJob", BodyKind::record,
            [state](service::Request& request) { return export_job_route(state, request); });
  return table;
}

}  // namespace kolvo::server
