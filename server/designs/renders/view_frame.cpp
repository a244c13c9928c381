/*
 * Answers a request from a stock's nested job once that job has landed, and gives the thread back
 * until then. Both answer functions pack the session, stock, work and a deadline into one shared
 * PendingView and call try_view. That looks at the slot once and either runs the work, refuses, or
 * returns a deferred response whose resume is try_view on the same view. The deadline is fixed at
 * the first call, so retries never extend the wait.
 */
#include "server/designs/renders/view_frame.h"

#include <algorithm>
#include <utility>

#include "base/unicode.h"
#include "server/designs/lookups/lookups.h"

namespace kolvo::server {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting view looks again without a landing: the stop of the
// nest threads notifies no session.
constexpr std::chrono::seconds kRecheck{1};

// Refuses CR, LF, DEL (0x7f) and the bytes from 0x80 up, so a value cannot start a second header
// line. Empty text passes.
bool is_header_value(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
  });
}

// The state of one wait, shared by its successive tries. `limit` is kept beside the deadline only
// for the wording of the expiry message.
struct PendingView {
  std::shared_ptr<DesignSession> session;
  std::optional<std::string> stock;
  StockViewWork work;
  std::chrono::milliseconds limit;
  Clock::time_point deadline;
  LandedWork landed_work = {};  // set: runs on any landing instead of `work`
};

service::Response try_view(const std::shared_ptr<PendingView>& view) {
  DesignSession& session = *view->session;
  std::optional<EditResult<NestedJob>> landed;
  std::uint64_t seen = 0;
  std::string stock_id;
  {
    std::lock_guard lock(session.mutex);
    // Read under the mutex before the slot: a landing after this read raises
    // the count, so registering with it misses nothing.
    seen = session.landing.count();
    // Two layers: an empty optional means the nest has not landed, while a present one holds
    // either the job or the stored failure.
    landed = landed_stock_job(session, view->stock);
    stock_id = view->stock.value_or(session.state.stocks.default_id);
  }
  if (!landed) {
    // The clock is read only after the slot was found empty, so a job that has landed is answered
    // even past the deadline, and a limit of zero still gets one look.
    const Clock::time_point now = Clock::now();
    if (now >= view->deadline)
      return error_response(api_error_from_edit("invalid_request", nest_wait_expired(stock_id, view->limit)));
    // With 0.4 s left the retry comes after 0.4 s, not after a full kRecheck. The session is
    // copied, not moved, because the next try needs it again.
    return answer_at_next_landing(view->session, seen, std::min(view->deadline, now + kRecheck),
                                  [view] { return try_view(view); });
  }
  Result<service::Response, ApiError> answer = service::Response{};
  if (view->landed_work) {
    answer = view->landed_work(session);
  } else {
    if (!*landed) return error_response(api_error_from_edit("invalid_request", landed->error()));
    answer = view->work(session, **landed);
  }
  if (!answer) return error_response(std::move(answer.error()));
  return std::move(*answer);
}

}  // namespace

service::Response answer_at_next_landing(std::shared_ptr<DesignSession> session, std::uint64_t seen,
                                         Clock::time_point retry_by, std::function<service::Response()> resume) {
  service::DeferredAnswer later;
  // The closure owns a reference to the session, so the session outlives the wait for its signal.
  later.wait = [session = std::move(session), seen](std::function<void()> wake) {
    session->landing.on_next(seen, std::move(wake));
  };
  later.retry_by = retry_by;
  later.resume = std::move(resume);
  return service::Response::later(std::move(later));
}

service::Response response_with_content_type(std::string body, std::string_view content_type) {
  if (!is_header_value(content_type))
    return service::Response::with_body(500, "text/plain; charset=utf-8", "failed to parse header value");
  return service::Response::with_body(200, content_type, std::move(body));
}

std::optional<std::string> trimmed_stock(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = unicode::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

service::Response answer_stock_view(std::shared_ptr<DesignSession> session, std::optional<std::string> stock,
                                    StockViewWork work, std::chrono::milliseconds limit) {
  auto view = std::make_shared<PendingView>(
      PendingView{std::move(session), std::move(stock), std::move(work), limit, Clock::now() + limit});
  return try_view(view);
}

service::Response answer_when_stock_landed(std::shared_ptr<DesignSession> session, std::optional<std::string> stock,
                                           LandedWork work, std::chrono::milliseconds limit) {
  // `work` stays empty here; try_view tests landed_work first and so never calls it.
  auto view = std::make_shared<PendingView>(
      PendingView{std::move(session), std::move(stock), {}, limit, Clock::now() + limit, std::move(work)});
  return try_view(view);
}

service::Response stock_view_route(const AppState& state, service::Request& request, StockViewWork work) {
  FrameResult<std::optional<std::string>> stock = extract_stock_query(request);
  if (!stock) return std::move(stock.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, path_param(request, "id"));
  if (!session) return error_response(std::move(session.error()));
  return answer_stock_view(std::move(*session), trimmed_stock(*stock), std::move(work));
}

// The task name leads the message: a failure "x" in "getTabs" reads "getTabs: x".
Result<service::Response, ApiError> json_view_answer(Result<std::string> text, std::string_view task) {
  if (!text) return Unexpected<ApiError>{failed_task_error(std::string(task) + ": " + text.error().message)};
  return response_with_content_type(std::move(*text), "application/json");
}

}  // namespace kolvo::server
