// The frame of the open design's read-only views (sheet, placements, tabs,
// sizing, piece outlines, previews): queries read and checked before the
// lookup, the stock's nested job awaited without holding a blocking thread,
// the drawing done on the blocking pool with no lock held. A view's work that
// throws is the pool's failed task: 500 "internal" "internal server error",
// logged under kolvo_server::error.
//
// While the stock's nest runs the view gives a deferred answer
// (service::DeferredAnswer) that the session's landing signal wakes, so a page
// of sheet requests never fills the pool the nest-ending edit needs. Each try
// re-reads the slot under the session's mutex; the wait is bounded by `limit`.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// 200 with `Content-Type: {content_type}`; a content type that is no valid
// header value (a byte other than tab and visible ASCII) gives 500, plain body
// "failed to parse header value".
service::Response response_with_content_type(std::string body, std::string_view content_type);

// Deferred: `resume` runs on the blocking pool at the session's first landing
// after `seen` (its landing count, read under the session's mutex before
// finding nothing landed, so no landing in between is missed), at `retry_by`
// at the latest, or at stop. Holds no thread while it waits.
service::Response answer_at_next_landing(std::shared_ptr<DesignSession> session, std::uint64_t seen,
                                         std::chrono::steady_clock::time_point retry_by,
                                         std::function<service::Response()> resume);

// Trimmed of Unicode white space; none when absent or blank (the default
// stock).
std::optional<std::string> trimmed_stock(const std::optional<std::string>& text);

// On a blocking-pool thread, no lock held; it may take the session's mutex to
// copy what it needs.
using StockViewWork =
    std::function<Result<service::Response, ApiError>(DesignSession& session, const NestedJob& job)>;

// At once when the slot has landed, else deferred until it does. A stored
// failure, an unknown stock ("no stock {id}"), a closed design or a wait past
// `limit` answers through api_error_from_edit with "invalid_request".
service::Response answer_stock_view(std::shared_ptr<DesignSession> session, std::optional<std::string> stock,
                                    StockViewWork work, std::chrono::milliseconds limit = kNestWaitLimit);

// The same wait, but `work` runs once the slot has landed whatever it holds,
// a refused nest too, and reads the outcome itself (the warnings list a
// refused nest as a finding).
using LandedWork = std::function<Result<service::Response, ApiError>(DesignSession& session)>;
service::Response answer_when_stock_landed(std::shared_ptr<DesignSession> session, std::optional<std::string> stock,
                                           LandedWork work, std::chrono::milliseconds limit = kNestWaitLimit);

// For a view taking only the `stock` query: the query read (a repeated or
// malformed key is the framework's plain-text 400), the design found by the
// path's `id`, the stock trimmed, then answer_stock_view.
service::Response stock_view_route(const AppState& state, service::Request& request, StockViewWork work);

// 200 "application/json", or the writer's failure as a failed task.
Result<service::Response, ApiError> json_view_answer(Result<std::string> text, std::string_view task);

}  // namespace kolvo::server
