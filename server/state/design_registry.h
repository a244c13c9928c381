// The registry of the one open design session (its slot, the event sink, the
// settings sections' readers, the set-once followers hook): the bookkeeping
// steps of the routes that open, close and edit sessions, under its lock.
//
// Lock order: the announcement lock, this registry's lock, the pending-close
// lock or a hub lock, an outbox lock. A session's lock is never taken under
// the registry's: a lookup never waits for an edit.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "server/events/design_events.h"
#include "server/state/nest_threads.h"

namespace kolvo::server {

class DesignSession;

// Asks the configuration store on every call.
using SectionValuesReader = std::function<Result<mark_base::Settings>()>;
// 0 when nobody or no hub is left.
using FollowersHook = std::function<std::size_t(std::string_view design_id)>;

struct SectionReaders {
  SectionValuesReader maker;
  SectionValuesReader setup;
  SectionValuesReader machine;
};

class DesignRegistry final : public OpenDesignQuery {
 public:
  DesignRegistry(std::shared_ptr<DesignEvents> events, SectionReaders readers);

  // Read under the registry's lock.
  std::optional<std::string> open_design_id() const override;

  // Only once; false (the first hook kept) when already set.
  bool set_followers(FollowersHook hook);
  // 0 while no hook is set.
  std::size_t followers(std::string_view design_id) const;

  // When its id equals `id` byte for byte; else null.
  std::shared_ptr<DesignSession> find(std::string_view id) const;
  // Whatever its id; null when none is open.
  std::shared_ptr<DesignSession> current() const;
  // Also clears the pending close; gives the replaced session, if any, for the
  // caller to close.
  std::shared_ptr<DesignSession> install(std::string id, std::shared_ptr<DesignSession> session);

  struct CloseStep {
    bool open = false;                      // the id named the open design
    std::shared_ptr<DesignSession> taken;   // set: taken out now, for the caller to close
  };
  // When `id` names the open design: with followers the close is left pending
  // (nothing taken); without, it is cleared and the session taken out.
  CloseStep close_step(std::string_view id);
  // The id whose close waits for its last follower.
  std::optional<std::string> pending_close() const;

  // Held around a change of the open design and its announcements, so one
  // change's "design-closed" and "current-design-changed" go out together and
  // in change order. Never held by a lookup.
  std::mutex& announcement_lock() const { return announcement_lock_; }

  DesignEvents& events() const { return *events_; }
  const std::shared_ptr<DesignEvents>& events_handle() const { return events_; }
  const SectionReaders& readers() const { return readers_; }
  // Sessions reach them weakly. Closing them (at stop, never under a session's
  // lock) cancels and joins every nest.
  const std::shared_ptr<NestThreads>& nest_threads() const { return nest_threads_; }

 private:
  mutable std::mutex announcement_lock_;
  mutable std::mutex lock_;
  std::shared_ptr<DesignSession> open_;   // guarded by lock_
  std::optional<std::string> open_id_;    // guarded by lock_; the open session's id
  std::shared_ptr<DesignEvents> events_;  // owned: the hub lives as long as the registry
  SectionReaders readers_;
  mutable std::mutex pending_lock_;       // inside lock_ or alone
  std::optional<std::string> pending_close_;  // guarded by pending_lock_
  mutable std::mutex hook_lock_;
  FollowersHook followers_;  // guarded by hook_lock_
  // Last, so that it goes first: the nests are joined while what they report to lives.
  std::shared_ptr<NestThreads> nest_threads_ = std::make_shared<NestThreads>();
};

}  // namespace kolvo::server
