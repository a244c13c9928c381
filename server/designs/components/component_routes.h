// The component library's routes. The library file is read anew for every
// request and rewritten whole (temporary file and rename, one writer at a time
// per path); no request keeps any of it.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "server/error/api_error.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// 400 "invalid_request" "name is missing: the request body must give it" for
// an absent name, "name is blank: …" for one blank after trimming; the name
// itself is kept as sent.
Result<void, ApiError> require_component_name(const std::optional<std::string>& name);

// GET /components: 200 with [{"name":…},…] in the library's order.
service::Response list_components(const AppState& state, service::Request& request);
// DELETE /components/{name}: 204 whether or not a component had the name.
service::Response remove_component_route(const AppState& state, service::Request& request);
// POST /designs/{id}/save-component: 201 with {"name":…}.
service::Response save_component_route(const AppState& state, service::Request& request);
// POST /designs/{id}/components: 201 with the design.
service::Response add_component(const AppState& state, service::Request& request);

}  // namespace kolvo::server
