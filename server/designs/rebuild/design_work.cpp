#include "server/designs/rebuild/design_work.h"

#include <algorithm>
#include <exception>
#include <future>
#include <mutex>

#include "server/state/nest_threads.h"

namespace kolvo::server {

DesignWorkToken::DesignWorkToken(DesignSession& session) : session_(session) {
  std::lock_guard lock(session_.mutex);
  if (session_.state.closed) token_.cancel();
  session_.state.fill_tokens.push_back(token_);
}

DesignWorkToken::~DesignWorkToken() {
  std::lock_guard lock(session_.mutex);
  std::erase(session_.state.fill_tokens, token_);
}

namespace {

// Work the server's stop ended answers as the stop (503: the design is still
// there for the next server), work the design's close ended as the close
// (404); when both happened the stop is the cause.
Unexpected<EditFailure> stopped_or_closed(const std::shared_ptr<NestThreads>& threads) {
  if (threads == nullptr || threads->closed()) return Unexpected<EditFailure>{EditFailure::server_stopping()};
  return Unexpected<EditFailure>{EditFailure::design_closed()};
}

}  // namespace

EditResult<> run_design_work(DesignSession& session, const CancelToken& token, std::string name,
                             std::string_view stock_id, std::function<void()> work,
                             std::chrono::milliseconds limit) {
  const std::shared_ptr<NestThreads> threads = session.nests.lock();
  if (threads == nullptr || threads->closed() || token.is_cancelled()) return stopped_or_closed(threads);
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> landed = ended->get_future();
  const Status started = threads->start(std::move(name), token, [ended, work = std::move(work), token] {
    try {
      run_with_token(&token, work);
      ended->set_value();
    } catch (...) {
      ended->set_exception(std::current_exception());
    }
  });
  if (!started) {
    if (threads->closed()) return stopped_or_closed(threads);
    return Unexpected<EditFailure>{EditFailure::invalid("cannot start the nest: " + started.error().message)};
  }
  if (landed.wait_for(limit) != std::future_status::ready) {
    token.cancel();
    EditFailure expired = nest_wait_expired(stock_id, limit);
    expired.cause = EditFailure::Cause::WorkTimedOut;
    return Unexpected<EditFailure>{std::move(expired)};
  }
  landed.get();  // work that threw is the route's failed task
  if (token.is_cancelled()) return stopped_or_closed(threads);
  return {};
}

}  // namespace kolvo::server
