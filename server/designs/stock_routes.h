// The routes that change the open design's stocks: the shared-stock patch
// (the default stock's parameters), and a stock's name and parameters, its
// removal and its place in the list (the first is the default stock). Each
// judges its body before it looks the design up, and every change is checked
// whole before the design is touched: a refused one leaves the design and its
// revision as they were.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "server/designs/state/design_state.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// PATCH /designs/{id}/stock {"patch": {…}}: rebuild_session_with_settings;
// 400 invalid_request "missing patch" for a blank body or no patch.
service::Response set_stock(const AppState& state, service::Request& request);

// POST /designs/{id}/stocks {"name"?, "params"?, "copy"?, "library"?}: a new
// stock last in the list, or a copy right after its source; 201.
service::Response add_stock(const AppState& state, service::Request& request);
// PATCH /designs/{id}/stocks/{stock} {"name"?, "patch"?}.
service::Response set_design_stock(const AppState& state, service::Request& request);
// DELETE /designs/{id}/stocks/{stock}.
service::Response remove_stock(const AppState& state, service::Request& request);
// POST /designs/{id}/stocks/{stock}/move {"to": place}.
service::Response move_stock(const AppState& state, service::Request& request);

// The stock schema's defaults, then `current`, then `patch` laid member by
// member (a null removes the key), checked against the stock schema: the
// parameters a stock takes from a patch. Keys the schema lacks are carried
// along unchecked. Invalid with the check's sentence.
EditResult<mark::Settings> patch_stock_params(const nlohmann::ordered_json& current,
                                              const nlohmann::ordered_json& patch);

}  // namespace kolvo::server
