// The design-file routes' handlers that sit in other groups' tables: the
// diagnostics copy of the open design and its in-memory export bundle.
#pragma once

#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// GET /designs/{id}/diagnostics/file: 200 {"file_name", "kolvo_base64"}.
service::Response get_design_file_route(const AppState& state, service::Request& request);

// POST /designs/{id}/export: 200 {"files": [...]}; a body sent is ignored.
// The design itself is left as it was (revision, file, saved state).
service::Response export_bundle_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
