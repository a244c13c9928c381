// The registry of the one open design session, as the server state builds
// it: its lock, the session slot, the event sink, the readers of the three
// settings sections (maker, setup, machine) and the set-once followers hook.
// Opening, closing and editing sessions come with the design routes; here
// are the bookkeeping steps they take under the registry's lock.
//
// Lock order: the announcement lock, then this registry's lock, then the
// pending-close lock or a hub lock, then an outbox lock. A session's lock is
// never taken under the registry's lock: a lookup never waits for an edit.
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

// Answers a section's current values, asking the configuration store on every call.
using SectionValuesReader = std::function<Result<mark_base::Settings>()>;
// How many event streams follow a design (0 when nobody or no hub is left).
using FollowersHook = std::function<std::size_t(std::string_view design_id)>;

struct SectionReaders {
  SectionValuesReader maker;
  SectionValuesReader setup;
  SectionValuesReader machine;
};

class DesignRegistry final : public OpenDesignQuery {
 public:
  DesignRegistry(std::shared_ptr<DesignEvents> events, SectionReaders readers);

  // The id of the open design, read under the registry's lock.
  std::optional<std::string> open_design_id() const override;

  // Sets the hook once; false (the first hook kept) when it was set.
  bool set_followers(FollowersHook hook);
  // The hook's answer; 0 while no hook is set.
  std::size_t followers(std::string_view design_id) const;

  // The open session when its id equals `id` byte for byte; else null.
  std::shared_ptr<DesignSession> find(std::string_view id) const;
  // The open session, whatever its id; null when none is open.
  std::shared_ptr<DesignSession> current() const;
  // Makes `session` (whose id is `id`) the open design and clears the pending
  // close; gives the session it replaces, if any, for the caller to close.
  std::shared_ptr<DesignSession> install(std::string id, std::shared_ptr<DesignSession> session);

  // The registry's share of closing a design by id.
  struct CloseStep {
    bool open = false;                      // the id named the open design
    std::shared_ptr<DesignSession> taken;   // set: taken out now, for the caller to close
  };
  // When `id` names the open design: with followers the close is left
  // pending (open, nothing taken); without, the pending close is cleared and
  // the session taken out of the registry.
  CloseStep close_step(std::string_view id);
  // The id whose close waits for its last follower, if any.
  std::optional<std::string> pending_close() const;

  // Held around a change of the open design and its announcements, so that
  // "design-closed" and "current-design-changed" of one change go out
  // together and in the order of the changes. Never held by a lookup.
  std::mutex& announcement_lock() const { return announcement_lock_; }

  DesignEvents& events() const { return *events_; }
  const std::shared_ptr<DesignEvents>& events_handle() const { return events_; }
  const SectionReaders& readers() const { return readers_; }
  // The server's nest threads; sessions reach them weakly. Closing them (at
  // stop, never under a session's lock) cancels and joins every nest.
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
