// Work a route starts for an open design that must not outlive it: under a
// token the design's close cancels (a later edit does not), on a nest thread
// the server's stop cancels and joins, the route's thread waiting, bounded.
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
// waits at most `limit`. Fails server_stopping (503) when the nest threads
// are closed (the server's stop) before the work starts or by the time it
// ends; else DesignClosed when the token is cancelled (the design's close);
// Invalid "cannot start the nest: {reason}" when the thread cannot start;
// after `limit` the token is cancelled and the wait's failure for `stock_id`
// returned, cause WorkTimedOut. `work` must own what it touches: it may
// outlive the call. An exception of the work is rethrown on the calling thread.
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
