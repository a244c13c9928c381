// Work a route starts for an open design that must not outlive it: a token
// the design's close cancels (a later edit does not), and the work run on
// one of the server's nest threads, so that the server's stop cancels and
// joins it as well. The route's own thread waits for it, bounded.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/cancellation.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// A fresh token kept in the session's `fill_tokens` while it lives, so that
// shut_down_design cancels it; cancelled at once when the design is closed
// already.
class DesignWorkToken {
 public:
  explicit DesignWorkToken(DesignSession& session);
  DesignWorkToken(const DesignWorkToken&) = delete;
  DesignWorkToken& operator=(const DesignWorkToken&) = delete;
  ~DesignWorkToken();
  const CancelToken& token() const { return token_; }

 private:
  DesignSession& session_;
  CancelToken token_;
};

// Runs `work` on a nest thread of the session with `token` installed and
// waits for it at most `limit`. server_stopping (503) when the nest threads
// are closed (the server's stop) by the time the work ends or before it
// starts; DesignClosed when, short of that, the token is cancelled (the
// design's close); Invalid
// "cannot start the nest: {reason}" when the thread cannot start; after
// `limit` the token is cancelled and the wait's failure for `stock_id` is
// returned, with the cause WorkTimedOut. `work` must own what it touches: it may outlive the call. An
// exception of the work is thrown again on the calling thread.
EditResult<> run_design_work(DesignSession& session, const CancelToken& token, std::string name,
                             std::string_view stock_id, std::function<void()> work,
                             std::chrono::milliseconds limit = kNestWaitLimit);

// The same for work with a value.
template <class T>
EditResult<T> run_design_work(DesignSession& session, const CancelToken& token, std::string name,
                              std::string_view stock_id, std::function<T()> work,
                              std::chrono::milliseconds limit = kNestWaitLimit) {
  auto value = std::make_shared<std::optional<T>>();
  EditResult<> ran = run_design_work(
      session, token, std::move(name), stock_id, [value, work = std::move(work)] { value->emplace(work()); }, limit);
  if (!ran) return Unexpected<EditFailure>{std::move(ran.error())};
  return std::move(**value);
}

}  // namespace kolvo::server
