// The replica of the CAM application's library: seeded by the four list
// requests, kept current by the library channel's events (no revisions: an
// event already in the seed is applied again, which an upsert or a delete
// survives), read whole again after the stream has reconnected, and every
// change told to the listeners on a thread of its own.
//
// Threads per open replica: "quorvane-lib-replica" (applies events, reseeds)
// and "quorvane-lib-notify" (calls the listeners). `close` ends the
// subscription, queues the stop notice and joins both, never the one it runs
// on; the last handle's end closes the replica.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "base/duration.h"
#include "cam_client/library/library.h"
#include "cam_client/project/replica.h"
#include "cam_client/subscription/subscription.h"

namespace kolvo::cam_client {

inline constexpr std::string_view kLibraryTarget = "quorvane_client::library::replica";
// How many of the newest applied events the replica keeps.
inline constexpr std::uint64_t kRecentLibraryEvents = 256;

// Told that a list changed, with the whole new list; every operation does
// nothing unless overridden. Arguments are borrowed for the call.
class LibraryListener {
 public:
  virtual ~LibraryListener() = default;
  virtual void on_library_changed(const LibrarySnapshot&) {}
  virtual void on_machines_changed(const std::vector<MachineDto>&) {}
  virtual void on_tools_changed(const std::vector<ToolDto>&) {}
  virtual void on_materials_changed(const std::vector<MaterialDto>&) {}
  virtual void on_tool_presets_changed(const std::vector<ToolPresetDto>&) {}
};

using SharedLibrary = std::shared_ptr<const LibrarySnapshot>;

struct LibraryNotice {
  SharedLibrary snapshot;  // none: the stop notice
  std::string kind;        // "machine", "tool", "material", "tool_preset"
};

struct LibraryState {
  SharedLibrary snapshot;
  std::uint64_t version = 0;  // events applied since open
  std::map<std::uint64_t, LibraryEvent> recent_events;
};

struct LibraryCore {
  ~LibraryCore();

  std::optional<Duration> await_timeout;
  std::shared_ptr<const CamClient> client;
  std::shared_ptr<Subscription> events;

  mutable std::mutex state_lock;
  std::condition_variable changed;
  LibraryState state;  // guarded by state_lock

  mutable std::shared_mutex listeners_lock;
  std::vector<std::shared_ptr<LibraryListener>> listeners;

  std::mutex notice_lock;
  std::condition_variable notice_signal;
  std::deque<LibraryNotice> notices;

  ThreadSlot replica_slot;
  ThreadSlot listener_slot;
  std::atomic<bool> closed{false};

  void queue_notice(LibraryNotice notice);
  // The replica thread's handling of one library event.
  void apply(const LibraryEventFrame& event);
  void reseed();
  void run_replica_loop();
  void run_listener_loop();
};

class LibraryReplica {
 public:
  // Subscribes to the library channel, seeds, then starts both threads.
  static CamResult<LibraryReplica> open(std::shared_ptr<const CamClient> client, SubscriptionTuning tuning = {});

  LibraryReplica(LibraryReplica&&) noexcept = default;
  LibraryReplica& operator=(LibraryReplica&&) noexcept;
  ~LibraryReplica();

  SharedLibrary snapshot() const;
  std::uint64_t version() const;
  // The versions of the events kept, oldest first.
  std::vector<std::uint64_t> recent_versions() const;
  void add_listener(std::shared_ptr<LibraryListener> listener) const;
  void remove_listener(const LibraryListener* listener) const;
  // Only the first call acts.
  void close();

 private:
  explicit LibraryReplica(std::shared_ptr<LibraryCore> core) : core_(std::move(core)) {}
  std::shared_ptr<LibraryCore> core_;
};

}  // namespace kolvo::cam_client
