// The replica of one CAM project that the program has open: a copy of the
// project's whole state, kept current by applying the project's events one
// at a time in revision order, repaired by the watchdog after a gap, and
// waited on by writes until it has reached the revision they produced.
//
// Threads per open project, all joined by `close` unless it runs on one of
// them: the replica thread ("quorvane-replica-{id}": takes the subscription's
// frames and applies them), the listener thread ("quorvane-notify-{id}") and,
// with a reconcile interval, the reconcile thread ("quorvane-reconcile-{id}").
// Locks: the state lock is taken before the dispatcher's queue lock, never
// the other way; no lock is held across an HTTP exchange, a join or a sleep.
//
// A published state never changes: every change is made on a deep copy that
// replaces the shared reference whole, so a reader holding a snapshot keeps a
// consistent state for as long as it likes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

#include "base/duration.h"
#include "cam_client/project/dispatcher.h"
#include "cam_client/project/watchdog.h"
#include "cam_client/subscription/subscription.h"

namespace kolvo::cam_client {

inline constexpr std::string_view kReplicaTarget = "quorvane_client::project::replica";

// One thread of an open project: its handle under a lock, and its id, so that
// a close on that very thread never joins it.
struct ThreadSlot {
  std::mutex lock;
  std::thread thread;
  std::thread::id id;
  // Takes the handle out and joins it, unless called on that thread, where
  // it is parked for a later join.
  void join();
};

struct ReplicaState {
  SharedState snapshot;
  // The id of the entity that the event of that revision created.
  std::unordered_map<std::int64_t, std::string> created;
  // The highest revision of any project event received, applied or not.
  std::int64_t seen_revision = 0;
};

class ReplicaCore final : public ReconcileTarget, public std::enable_shared_from_this<ReplicaCore> {
 public:
  ReplicaCore() = default;
  ~ReplicaCore() override;

  std::shared_ptr<const ProjectStateDto> snapshot() const override;
  bool adopt_snapshot(ProjectStateDto state) override;
  bool adopt_operations(std::vector<OperationDto> operations, std::int64_t revision) override;
  bool is_closed() const override { return closed.load(); }

  CamResult<void> wait_for_revision(std::int64_t target);
  CamResult<void> wait_for_created_revision(std::int64_t target);
  std::optional<std::string> take_created_entity(std::int64_t revision);
  CamResult<void> close();

  std::string project_id;
  std::optional<Duration> await_timeout;  // none: waits end only at their revision or at close
  std::shared_ptr<Subscription> events;
  std::function<CamResult<std::monostate>()> release;
  std::shared_ptr<ProjectDispatcher> dispatcher;
  std::shared_ptr<ReconcileWatchdog> watchdog;
  ThreadSlot listener_slot;
  ThreadSlot watchdog_slot;
  ThreadSlot replica_slot;

  mutable std::mutex state_lock;
  std::condition_variable state_signal;
  ReplicaState state;  // guarded by state_lock
  std::atomic<bool> closed{false};

 private:
  CamResult<void> wait_until(std::int64_t target, bool with_created);
  // Under the state lock: the new state in place, its notice queued, waiters woken.
  void publish_replaced(SharedState next);
};

// The replica thread's handling of one frame: a job goes to the listeners
// untouched; a project event is applied when it is the next revision (or a
// snapshot, at any revision), dropped when old, and a gap or an event that
// cannot be applied is logged and reconciled at once. Other kinds are dropped.
void apply_event(ReplicaCore& core, EventFrame frame);

// The replica thread's body: frames until `Closed`, or the first event after
// the close.
void run_replica_thread(const std::shared_ptr<ReplicaCore>& core);

struct ReplicaTuning {
  SubscriptionTuning subscription;
};

// The handle of an open project. Moving it is fine; the last handle's end
// closes the project if nobody did, so that no thread outlives it.
class ProjectReplica {
 public:
  // Subscribes, fetches the state, then starts the threads. Errors of the
  // subscription and the fetch are passed on; after a failed fetch the
  // subscription is ended again.
  static CamResult<ProjectReplica> open(std::shared_ptr<const CamClient> client, std::string project_id,
                                        ReplicaTuning tuning = {});

  ProjectReplica(ProjectReplica&&) noexcept = default;
  ProjectReplica& operator=(ProjectReplica&&) noexcept;
  ~ProjectReplica();

  // Stops the watchdog, the listener thread, the event stream and the
  // replica thread, in that order, then releases the project on the server
  // and answers that. Waiting writes fail "project {id} was closed". Later
  // calls answer success at once.
  CamResult<void> close();

  // Once the replica's revision is at least `target`; "replica_sync_timeout"
  // after the client's replicaAwaitTimeout.
  CamResult<void> wait_for_revision(std::int64_t target) const { return core_->wait_for_revision(target); }
  // Once both the revision and the events seen have reached `target`.
  CamResult<void> wait_for_created_revision(std::int64_t target) const {
    return core_->wait_for_created_revision(target);
  }
  // The id the event of that revision created, taken out; none without one.
  std::optional<std::string> take_created_entity(std::int64_t revision) const {
    return core_->take_created_entity(revision);
  }
  std::shared_ptr<const ProjectStateDto> snapshot() const { return core_->snapshot(); }

  void add_listener(std::shared_ptr<ProjectListener> listener) const { core_->dispatcher->add_listener(std::move(listener)); }
  void remove_listener(const ProjectListener* listener) const { core_->dispatcher->remove_listener(listener); }

  const std::string& project_id() const { return project_id_; }
  const CamClient& client() const { return *client_; }
  const std::shared_ptr<ReplicaCore>& core() const { return core_; }

 private:
  ProjectReplica(std::string project_id, std::shared_ptr<const CamClient> client, std::shared_ptr<ReplicaCore> core)
      : project_id_(std::move(project_id)), client_(std::move(client)), core_(std::move(core)) {}

  std::string project_id_;
  std::shared_ptr<const CamClient> client_;
  std::shared_ptr<ReplicaCore> core_;
};

}  // namespace kolvo::cam_client
