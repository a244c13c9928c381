// The design-file routes' handlers that sit in other groups' tables: the
// diagnostics copy of the open design.
#pragma once

#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// GET /designs/{id}/diagnostics/file: 200 {"file_name", "kolvo_base64"}.
service::Response get_design_file_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
