#include "server/designs/design_routes.h"

#include <string>

#include "server/error/api_error.h"

namespace kolvo::server {

service::Handler not_built(std::string_view operation) {
  return [message = std::string(operation) + " is not built yet"](service::Request&) {
    // Not in the API's error table: no finished route answers it.
    std::string body = api_error_body(ApiError{501, "not_built", message});
    return service::Response::with_body(501, JsonAnswer::content_type, std::move(body));
  };
}

RouteTable design_router(AppState state) {
  RouteTable table = core_design_routes(state);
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
