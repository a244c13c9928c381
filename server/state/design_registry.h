// The registry of the one open design session, as the server state builds
// it: its lock, the session slot, the event sink, the readers of the three
// settings sections (maker, setup, machine) and the set-once followers hook.
// Opening, closing and editing sessions come with the design routes.
//
// Lock order: this registry's lock, then a hub lock, then an outbox lock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark/base/settings.h"
#include "server/events/design_events.h"
#include "server/state/nest_threads.h"

namespace kolvo::server {

class DesignSession;

// Answers a section's current values, asking the configuration store on every call.
using SectionValuesReader = std::function<Result<mark::Settings>()>;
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

  DesignEvents& events() const { return *events_; }
  const std::shared_ptr<DesignEvents>& events_handle() const { return events_; }
  const SectionReaders& readers() const { return readers_; }
  // The server's nest threads; sessions reach them weakly. Closing them (at
  // stop, never under a session's lock) cancels and joins every nest.
  const std::shared_ptr<NestThreads>& nest_threads() const { return nest_threads_; }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<DesignSession> open_;   // guarded by lock_
  std::optional<std::string> open_id_;    // guarded by lock_; the open session's id
  std::shared_ptr<DesignEvents> events_;  // owned: the hub lives as long as the registry
  SectionReaders readers_;
  mutable std::mutex hook_lock_;
  FollowersHook followers_;  // guarded by hook_lock_
  // Last, so that it goes first: the nests are joined while what they report to lives.
  std::shared_ptr<NestThreads> nest_threads_ = std::make_shared<NestThreads>();
};

}  // namespace kolvo::server
