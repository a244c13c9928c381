/*
 * Opens a project replica, feeds the subscription's frames into its shared state, and takes it
 * down again. `open` seeds the snapshot from a fetch before it starts the threads, and from then
 * on new states come from `apply_event` on the replica thread or from the two `adopt_*` calls of a
 * reconcile. Each of these swaps `state.snapshot`, queues the dispatcher's message and signals
 * `state_signal` under one hold of `state_lock`, so listeners hear of states in the order they
 * were published. Writes sleep in `wait_until` on that same signal, and `close` wakes them before
 * it stops the threads one after another.
 */
#include "cam_client/project/replica.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "cam_client/reducer/setup.h"
#include "cam_client/reducer/state_ops.h"
#include "cam_client/reducer/values.h"
#include "cam_client/rest/calls.h"
#include "service/deferred_join.h"

namespace kolvo::cam_client {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the replica thread waits for a frame before it looks whether the
// project was closed meanwhile.
constexpr std::chrono::seconds kFramePoll{1};
constexpr std::chrono::milliseconds kRecheckDelay{150};

bool is_one_of(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The id an event of a creating type names, when it is there and not null.
std::optional<std::string> created_id(std::string_view type, const ordered_json& data) {
  // Only "part.imported" carries its id at the top level, under "part_id"; the other creating
  // types nest a record. For "operation.created" with {"operation": {"id": "op-3"}} the holder
  // moves to the inner object and the key stays "id", which yields "op-3".
  const ordered_json* holder = &data;
  std::string_view key = "id";
  if (type == "part.imported") {
    key = "part_id";
  } else if (type == "group.created" || type == "path_group.created") {
    holder = find_payload_member(data, "group");
  } else if (type == "operation.created" || type == "operation.duplicated") {
    holder = find_payload_member(data, "operation");
  } else {
    return std::nullopt;
  }
  if (holder == nullptr) return std::nullopt;
  const ordered_json* id = find_payload_member(*holder, key);
  if (id == nullptr || id->is_null()) return std::nullopt;
  return value_as_text(*id);
}

// Whether the event asks the watchdog to read the operations again soon.
bool asks_for_recheck(std::string_view type, const ProjectStateDto& current) {
  // Judged on the state before the event. A part that comes or goes asks for a recheck only if at
  // least one operation has a selector.
  if (type == "part.deleted" || type == "part.imported")
    return std::any_of(current.operations.begin(), current.operations.end(),
                       [](const OperationDto& operation) { return operation.selector.has_value(); });
  return is_one_of(type, {"group.deleted", "group.properties.changed", "operation.group.changed",
                          "operation.enabled.changed", "operation.selector.changed", "operation.tool_preset.changed",
                          "project.tool_preset.changed"});
}

// A snapshot event replaces everything, and its revision is the one inside the payload. Any other
// event is reduced into a deep copy that then takes the event's revision; when the reducer fails,
// `current` is untouched and the error goes to the caller.
CamResult<ProjectStateDto> next_state(const ProjectStateDto& current, const ProjectEventFrame& event) {
  if (event.type == "project.snapshot") return read_project_state_payload(find_payload_member(event.data, "project"));
  ProjectStateDto working = current;
  KOLVO_TRY_STATUS(reduce_project_event(working, event.type, event.data));
  working.project.revision = event.revision;
  return working;
}

// Runs the reconcile on the calling thread. The caller must not hold `state_lock`, because the
// adopt calls of the target take that lock and the mutex is not recursive.
void reconcile(ReplicaCore& core) {
  std::shared_ptr<ReconcileTarget> target = core.watchdog->target.lock();
  if (!target) return;
  reconcile_now(*core.watchdog, *target);
}

std::optional<Clock::time_point> deadline_after(const Duration& span) {
  const Clock::time_point now = Clock::now();
  const std::chrono::nanoseconds nanos = span.as_nanoseconds();
  // The comparison is made against the time left on the clock, since adding first could overflow
  // for a huge span.
  if (nanos > Clock::time_point::max() - now) return std::nullopt;  // past the clock: no deadline
  return now + std::chrono::duration_cast<Clock::duration>(nanos);
}

// Starts a named thread into the slot; the system's reason when it cannot.
template <class Body>
std::optional<std::string> start_in(ThreadSlot& slot, std::string name, Body body) {
  // Held until the handle and id are both stored, so a `join` from another thread cannot find the
  // slot half filled.
  std::lock_guard<std::mutex> hold(slot.lock);
  try {
    slot.thread = std::thread([name = std::move(name), body = std::move(body)]() mutable {
      log::set_thread_name(name);
      // An exception leaving a thread's function would end the whole process, so the body runs
      // inside `catch_logged`.
      log::catch_logged(name, body);
    });
  } catch (const std::system_error& error) {
    return std::string(error.what());
  }
  slot.id = slot.thread.get_id();
  return std::nullopt;
}

}  // namespace

// The handle is moved out under the lock and joined after it is released. A second caller
// therefore finds nothing joinable and returns at once, without waiting for the thread to end. On
// the slot's own thread the handle stays where it is, and the destructor of `ReplicaCore` deals
// with it.
void ThreadSlot::join() {
  std::thread taken;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
    taken = std::move(thread);
  }
  taken.join();
}

ReplicaCore::~ReplicaCore() {
  // Normally closed before: then only a thread that closed from inside itself
  // is still here, and it has ended or is ending.
  if (watchdog) stop_watchdog(*watchdog);
  // `close` queues its own `Stop`, so this one is needed only when the core was never closed;
  // without it the listener loop would not return.
  if (dispatcher && !closed.load()) dispatcher->push(DispatchMessage{DispatchMessage::Stop{}});
  if (events) events->unsubscribe();
  // The replica thread owns a reference to the core, so this destructor can run on that very
  // thread, where a plain join would fail. Hence `join_or_defer`.
  for (ThreadSlot* slot : {&watchdog_slot, &listener_slot, &replica_slot}) {
    std::lock_guard<std::mutex> hold(slot->lock);
    if (slot->thread.joinable()) service::join_or_defer(slot->thread);
  }
}

std::shared_ptr<const ProjectStateDto> ReplicaCore::snapshot() const {
  std::lock_guard<std::mutex> hold(state_lock);
  return state.snapshot;
}

void ReplicaCore::publish_replaced(SharedState next) {
  state.snapshot = next;
  dispatcher->push(DispatchMessage{DispatchMessage::Adopted{std::move(next)}});
  state_signal.notify_all();
}

bool ReplicaCore::adopt_snapshot(ProjectStateDto fetched) {
  std::lock_guard<std::mutex> hold(state_lock);
  // Only a strictly newer state is taken. With revision 10 in place, a fetched 9 or 10 is refused
  // and 11 replaces it; events up to 11 that arrive later are then dropped as old.
  if (fetched.project.revision <= state.snapshot->project.revision) return false;
  // Each state goes through this before it becomes the snapshot, here and on the other paths,
  // because nothing may be changed in it once it is shared.
  rebuild_group_children(fetched);
  publish_replaced(std::make_shared<const ProjectStateDto>(std::move(fetched)));
  return true;
}

bool ReplicaCore::adopt_operations(std::vector<OperationDto> operations, std::int64_t revision) {
  std::lock_guard<std::mutex> hold(state_lock);
  // The operations fit only the state of the same revision. If an event has moved the replica from
  // 10 to 11 since they were read, operations of revision 10 would undo part of it, so they are
  // refused.
  if (revision != state.snapshot->project.revision) return false;
  ProjectStateDto next = *state.snapshot;
  next.operations = std::move(operations);
  rebuild_group_children(next);
  publish_replaced(std::make_shared<const ProjectStateDto>(std::move(next)));
  return true;
}

// The revision is tested before the closed flag and the deadline, so a wait whose target is
// already reached succeeds even on a closed project or after its time is up. The loop tests again
// after each wake-up, as `state_signal` also fires for revisions below the target and may wake
// without cause.
CamResult<void> ReplicaCore::wait_until(std::int64_t target, bool with_created) {
  const std::optional<Clock::time_point> deadline = await_timeout ? deadline_after(*await_timeout) : std::nullopt;
  std::unique_lock<std::mutex> hold(state_lock);
  for (;;) {
    std::int64_t watched = state.snapshot->project.revision;
    // The lower of the two counts. With the snapshot at 12 through a reconcile and events seen up
    // to 11, a wait for 12 goes on until event 12 has arrived, since that event brings the created
    // id.
    if (with_created) watched = std::min(watched, state.seen_revision);
    if (watched >= target) return {};
    if (closed.load()) return cam_fail(CamError::protocol("project " + project_id + " was closed"));
    if (!deadline) {
      state_signal.wait(hold);
      continue;
    }
    if (Clock::now() >= *deadline)
      return cam_fail(CamError::api(CamApiError{
          ErrorDto{"replica_sync_timeout",
                   "replica reached revision " + std::to_string(watched) + " but the write expected " +
                       std::to_string(target) + " within " + debug_text(*await_timeout),
                   std::nullopt, std::nullopt},
          0}));
    state_signal.wait_until(hold, *deadline);
  }
}

CamResult<void> ReplicaCore::wait_for_revision(std::int64_t target) { return wait_until(target, false); }
CamResult<void> ReplicaCore::wait_for_created_revision(std::int64_t target) { return wait_until(target, true); }

// The entry is erased, so a second call for the same revision finds none. Call it after
// `wait_for_created_revision` for that revision, otherwise the event may not have arrived yet.
std::optional<std::string> ReplicaCore::take_created_entity(std::int64_t revision) {
  std::lock_guard<std::mutex> hold(state_lock);
  auto found = state.created.find(revision);
  if (found == state.created.end()) return std::nullopt;
  std::string id = std::move(found->second);
  state.created.erase(found);
  return id;
}

CamResult<void> ReplicaCore::close() {
  // The exchange lets exactly one caller do the shutdown; others get success at once, possibly
  // while the first is still joining threads.
  if (closed.exchange(true)) return {};
  {
    // Waiting writes test the flag under the lock: none misses the wake-up.
    std::lock_guard<std::mutex> hold(state_lock);
  }
  state_signal.notify_all();
  log::info(kReplicaTarget, "closing project " + project_id + ": stopping the reconcile watchdog");
  stop_watchdog(*watchdog);
  watchdog_slot.join();
  log::info(kReplicaTarget, "closing project " + project_id + ": stopping the listener thread");
  // `Stop` queues behind the messages already there, so the listeners still get those before the
  // join returns.
  dispatcher->push(DispatchMessage{DispatchMessage::Stop{}});
  listener_slot.join();
  log::info(kReplicaTarget, "closing project " + project_id + ": closing the event stream");
  events->unsubscribe();
  replica_slot.join();
  log::info(kReplicaTarget, "closing project " + project_id + ": releasing it on the server");
  // An unset `release` counts as success.
  CamResult<std::monostate> released = release ? release() : CamResult<std::monostate>(std::monostate{});
  if (!released) return cam_fail(std::move(released).error());
  return {};
}

void apply_event(ReplicaCore& core, EventFrame frame) {
  if (auto* job = std::get_if<JobFrame>(&frame)) {
    core.dispatcher->push(DispatchMessage{DispatchMessage::Job{std::move(*job)}});
    return;
  }
  auto* event = std::get_if<ProjectEventFrame>(&frame);
  if (event == nullptr) return;
  const bool snapshot = event->type == "project.snapshot";
  const std::int64_t revision = event->revision;
  bool recheck = false;
  {
    std::unique_lock<std::mutex> hold(core.state_lock);
    // Done before the revision tests on purpose. If a reconcile has already adopted revision 9,
    // event 9 is dropped as old below, yet its created id is kept and a write waiting for it is
    // woken.
    if (std::optional<std::string> id = created_id(event->type, event->data))
      core.state.created[revision] = std::move(*id);
    core.state.seen_revision = std::max(core.state.seen_revision, revision);
    core.state_signal.notify_all();
    const ProjectStateDto& current = *core.state.snapshot;
    const std::int64_t have = current.project.revision;
    // With revision 7 in place, event 7 is dropped here, 8 is applied and 9 is a gap. Snapshot
    // events skip both tests.
    if (!snapshot && revision <= have) return;  // old or repeated
    if (!snapshot && revision > have + 1) {
      // The reconcile takes `state_lock` itself, so it is released first. `have` is a copy and
      // stays usable, while `current` must not be read after this.
      hold.unlock();
      log::warn(kReplicaTarget, "gap in event stream for project " + core.project_id + ": have rev " +
                                    std::to_string(have) + ", got " + std::to_string(revision) + " (" + event->type +
                                    "), reconciling");
      reconcile(core);
      return;
    }
    recheck = asks_for_recheck(event->type, current);
    CamResult<ProjectStateDto> next = next_state(current, *event);
    if (!next) {
      hold.unlock();
      log::warn(kReplicaTarget, "dropping unmodelable event " + event->type + " on project " + core.project_id +
                                    ", reconciling: " + next.error().text());
      reconcile(core);
      return;
    }
    rebuild_group_children(*next);
    auto published = std::make_shared<const ProjectStateDto>(std::move(*next));
    if (recheck) core.watchdog->recheck_soon.store(true);
    core.state.snapshot = published;
    // Pushed while `state_lock` is held; otherwise a reconcile on another thread could publish and
    // queue a newer state in between, and listeners would see the two in the wrong order.
    core.dispatcher->push(DispatchMessage{DispatchMessage::Applied{std::move(published), std::move(*event)}});
    core.state_signal.notify_all();
  }
  core.dispatcher->take_released().clear();
  ReconcileWatchdog& watchdog = *core.watchdog;
  // While `recheck_soon` is set the short delay is used in place of the regular interval, which
  // may be none.
  rearm_watchdog(watchdog, watchdog.recheck_soon.load() ? std::optional<std::chrono::nanoseconds>(kRecheckDelay)
                                                        : watchdog.interval);
}

void run_replica_thread(const std::shared_ptr<ReplicaCore>& core) {
  for (;;) {
    std::optional<EventFrame> frame = core->events->next_frame(kFramePoll);
    if (!frame) {
      if (core->closed.load()) return;
      core->dispatcher->take_released().clear();  // a quiet second: let go of what the listeners are done with
      continue;
    }
    if (std::holds_alternative<ResubscribedFrame>(*frame)) {
      // Only the timer is restarted here. A revision missed during the interruption shows up as a
      // gap at the next project event.
      rearm_watchdog(*core->watchdog, core->watchdog->interval);
      continue;
    }
    if (std::holds_alternative<ClosedFrame>(*frame)) return;
    if (core->closed.load()) return;
    apply_event(*core, std::move(*frame));
  }
}

CamResult<ProjectReplica> ProjectReplica::open(std::shared_ptr<const CamClient> client, std::string project_id,
                                               ReplicaTuning tuning) {
  // Subscribing comes before the fetch: a change made between a fetch and a later subscription
  // would arrive as no event. Events the seed already contains are dropped by their revision.
  KOLVO_TRY(std::shared_ptr<Subscription> events,
            Subscription::start(*client, SubscriptionChannel::project(project_id), std::move(tuning.subscription)));
  CamResult<ProjectStateDto> seed = fetch_project_state(*client, project_id);
  if (!seed) {
    events->unsubscribe();
    return cam_fail(std::move(seed).error());
  }
  auto core = std::make_shared<ReplicaCore>();
  core->project_id = project_id;
  core->await_timeout = client->options.replica_await_timeout();
  core->events = std::move(events);
  core->release = [client, project_id] { return release_project(*client, project_id); };
  core->dispatcher = std::make_shared<ProjectDispatcher>(project_id);

  auto watchdog = std::make_shared<ReconcileWatchdog>();
  watchdog->project_id = project_id;
  if (const std::optional<Duration>& interval = client->options.reconcile_interval())
    watchdog->interval = interval->as_nanoseconds();
  // A weak reference, because the core owns the watchdog and a strong one back would keep both
  // alive for good.
  watchdog->target = std::weak_ptr<ReconcileTarget>(std::static_pointer_cast<ReconcileTarget>(core));
  watchdog->fetch_state = [client, project_id] { return fetch_project_state(*client, project_id); };
  watchdog->fetch_operations = [client, project_id] { return fetch_operations(*client, project_id); };
  watchdog->probe_revision = [client, project_id] { return project_revision(*client, project_id); };
  core->watchdog = watchdog;

  // Read before `seed` is moved from below. The snapshot must be in place before any thread
  // starts, as the code reads it without a null test.
  const std::int64_t revision = seed->project.revision;
  rebuild_group_children(*seed);
  core->state.snapshot = std::make_shared<const ProjectStateDto>(std::move(*seed));
  core->state.seen_revision = revision;

  // Without an interval no reconcile thread is started; gaps are still repaired, since
  // `apply_event` reconciles on the replica thread.
  if (watchdog->interval) {
    if (auto failed = start_in(core->watchdog_slot, "quorvane-reconcile-" + project_id,
                               [watchdog] { run_watchdog_loop(*watchdog); }))
      log::warn(kWatchdogTarget, "cannot start the reconcile thread of " + project_id + ": " + *failed);
  }
  if (auto failed = start_in(core->listener_slot, "quorvane-notify-" + project_id,
                             [dispatcher = core->dispatcher] { dispatcher->run_listener_loop(); }))
    log::warn("quorvane_client::project::dispatcher",
              "cannot start the listener thread of " + project_id + ": " + *failed);
  // This thread shares ownership of the core, so dropping the handle does not end it; only a close
  // or the end of the stream does.
  if (auto failed = start_in(core->replica_slot, "quorvane-replica-" + project_id,
                             [core] { run_replica_thread(core); }))
    log::warn(kReplicaTarget, "cannot start the replica thread of " + project_id + ": " + *failed);
  return ProjectReplica(std::move(project_id), std::move(client), std::move(core));
}

ProjectReplica& ProjectReplica::operator=(ProjectReplica&& other) noexcept {
  if (this != &other) {
    // The project held so far is closed before its core is replaced, or its threads would run on
    // with no handle left to close them. The result of that close is discarded.
    if (core_) (void)core_->close();
    project_id_ = std::move(other.project_id_);
    client_ = std::move(other.client_);
    core_ = std::move(other.core_);
  }
  return *this;
}

ProjectReplica::~ProjectReplica() {
  // A handle that was moved from has no core and closes nothing.
  if (core_) (void)core_->close();
}

CamResult<void> ProjectReplica::close() { return core_->close(); }

}  // namespace kolvo::cam_client
