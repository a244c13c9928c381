// The routes that change the open design's stocks: the shared-stock patch
// (the default stock's parameters), and a stock's name and parameters, its
// removal and its place in the list (the first is the default stock). Each
// judges its body before it looks the design up, and every change is checked
// whole before the design is touched: a refused one leaves the design and its
// revision as they were.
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
EditResult<mark_base::Settings> patch_stock_params(const nlohmann::ordered_json& current,
                                              const nlohmann::ordered_json& patch);

// The body of POST /designs/{id}/stocks; `copy` wins over `library`, which
// wins over `params`.
struct AddStockRequest {
  std::optional<std::string> name;
  std::optional<nlohmann::ordered_json> params;
  std::optional<std::string> copy;
  std::optional<std::string> library;
};

// The stock renamed (trimmed; blank: named from its material and thickness)
// and/or its parameters patched by patch_stock_params. The stock is found and
// the patch checked first on the list as read now (the early 400), then both
// again under the design's lock, over the stock as it is then. A changed
// default stock is checked against every item it carries, any other changed
// stock against the items cut from it. Invalid answers invalid_params.
Result<void, ApiError> edit_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id,
                                         const std::optional<std::string>& name,
                                         const std::optional<nlohmann::ordered_json>& patch);

// Removes a stock no item is cut from, unless it is the only one; the next
// stock becomes the default when the default goes. Invalid answers invalid_request.
Result<void, ApiError> remove_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id);

// A stock of these parameters (over the defaults, checked before the lock)
// last in the list under the next free "stock-N" id. Nothing is built from
// it yet, so no item is checked against it.
Result<void, ApiError> append_new_stock(const std::shared_ptr<DesignSession>& session, const std::string& name,
                                        const nlohmann::ordered_json& params);

// A copy right after its source (named "{name} (copy)", then renamed by a
// second edit when the request names it), a library stock (the library only
// read, 404 "no library stock {name}"), or a new stock.
Result<void, ApiError> add_design_stock(const std::shared_ptr<DesignSession>& session, const AddStockRequest& request,
                                        const std::string& library_path);

}  // namespace kolvo::server
