// The routes that change the open design's stocks (the first in the list is
// the default). Each judges its body before looking the design up, and checks
// every change whole before touching the design: a refused one leaves design
// and revision as they were.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/error/api_error.h"

#include "server/designs/state/design_state.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// PATCH /designs/{id}/stock {"patch": {…}}: rebuild_session_with_settings;
// 400 invalid_request "patch is missing: the request body must give it" for a
// blank body or no patch.
service::Response set_stock(const AppState& state, service::Request& request);

// POST /designs/{id}/stocks {"name"?, "params"?, "copy"?, "library"?}: a new
// stock last, or a copy right after its source; 201.
service::Response add_stock(const AppState& state, service::Request& request);
// PATCH /designs/{id}/stocks/{stock} {"name"?, "patch"?}.
service::Response set_design_stock(const AppState& state, service::Request& request);
// DELETE /designs/{id}/stocks/{stock}.
service::Response remove_stock(const AppState& state, service::Request& request);
// POST /designs/{id}/stocks/{stock}/move {"to": place}.
service::Response move_stock(const AppState& state, service::Request& request);

// The parameters a stock takes from a patch: the stock schema's defaults,
// then `current`, then `patch` member by member (null removes the key),
// checked against the schema; keys it lacks pass unchecked. Invalid with the
// check's sentence.
EditResult<mark_base::Settings> patch_stock_params(const nlohmann::ordered_json& current,
                                              const nlohmann::ordered_json& patch);

// `copy` wins over `library`, which wins over `params`.
struct AddStockRequest {
  std::optional<std::string> name;
  std::optional<nlohmann::ordered_json> params;
  std::optional<std::string> copy;
  std::optional<std::string> library;
};

// Renames (trimmed; blank: named from material and thickness) and/or patches
// by patch_stock_params. Stock and patch are checked first on the list as
// read now (the early 400), then again under the design's lock over the stock
// as it is then. A changed default stock is checked against every item it
// carries, another stock against the items cut from it. Invalid answers
// invalid_params.
Result<void, ApiError> edit_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id,
                                         const std::optional<std::string>& name,
                                         const std::optional<nlohmann::ordered_json>& patch);

// Only a stock no item is cut from, never the only one; the next stock
// becomes the default when the default goes. Invalid answers invalid_request.
Result<void, ApiError> remove_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id);

// Last in the list under the next free "stock-N" id, the parameters over the
// defaults and checked before the lock. Nothing is built from it yet, so no
// item is checked against it.
Result<void, ApiError> append_new_stock(const std::shared_ptr<DesignSession>& session, const std::string& name,
                                        const nlohmann::ordered_json& params);

// A copy right after its source ("{name} (copy)" unless the request names
// it), a library stock (the library only read; 404 "no library stock
// {name}"), or a new stock; `params` is laid over the copied or library
// stock's settings, and the whole is one edit, made or refused whole. Copy
// and library together, or either blank, is 400 invalid_request naming them.
Result<void, ApiError> add_design_stock(const std::shared_ptr<DesignSession>& session, const AddStockRequest& request,
                                        const std::string& library_path);

}  // namespace kolvo::server
