/*
 * Turns queued messages about a project into calls on its listeners, in the order they were pushed
 * and from the one thread that runs the loop. An applied event first leads to the specific call
 * that fits its type, with records looked up in the state that came with it, and then to
 * on_state_changed. State changes waiting in a row share a single such call, made with the last of
 * them. States the loop is done with are collected for another thread to take, so that dropping a
 * large one need not happen here. The registry, the queue and the collected states each have a
 * lock of their own.
 */
#include "cam_client/project/dispatcher.h"

#include <algorithm>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "cam_client/reducer/state_ops.h"
#include "cam_client/reducer/values.h"

namespace kolvo::cam_client {

namespace {

// A payload member's id as text: the empty text when missing.
std::string id_text(const ordered_json& data, std::string_view key) {
  const ordered_json* member = find_payload_member(data, key);
  return member == nullptr ? std::string() : value_as_text(*member);
}

// The "id" inside the payload's object member `holder`.
std::string nested_id_text(const ordered_json& data, std::string_view holder) {
  // Events that announce a new record carry the whole of it in place of a bare id, as in
  // {"operation":{"id":"op1"}}, so the id is one level deeper.
  const ordered_json* inner = find_payload_member(data, holder);
  return inner == nullptr ? std::string() : id_text(*inner, "id");
}

bool is_one_of(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Decodes `member` of the payload with `read` and calls `deliver` with the
// record; a record that does not read is logged and nobody is called.
template <class Read, class Deliver>
void deliver_decoded(ProjectDispatcher& dispatcher, const ordered_json& data, std::string_view member,
                     std::string_view record, Read read, Deliver deliver) {
  const ordered_json* value = find_payload_member(data, member);
  // A missing member is passed over without a log line; only one that is there and does not read
  // is worth a warning.
  if (value == nullptr) return;
  auto decoded = read(*value);
  if (!decoded) {
    log::warn(kCallbacksTarget, "dropping unparsable " + std::string(record) + " on project " +
                                    dispatcher.project_id() + ": " + decoded.error().message);
    return;
  }
  // The record is decoded once, and every listener gets a reference to that same one, valid for
  // the call.
  dispatcher.call_listeners([&](ProjectListener& listener) { deliver(listener, *decoded); });
}

}  // namespace

void ProjectDispatcher::add_listener(std::shared_ptr<ProjectListener> listener) {
  // Keeps null out of the registry, so whoever walks it can dereference without a check.
  if (!listener) return;
  std::unique_lock<std::shared_mutex> hold(registry_lock_);
  registry_.push_back(std::move(listener));
}

void ProjectDispatcher::remove_listener(const ProjectListener* listener) {
  std::unique_lock<std::shared_mutex> hold(registry_lock_);
  std::erase_if(registry_, [&](const std::shared_ptr<ProjectListener>& held) { return held.get() == listener; });
}

// Lets the caller go through the listeners without holding registry_lock_, so a listener may
// change the registry from inside its call. The copied pointers keep a listener alive even if it
// is removed in the meantime.
std::vector<std::shared_ptr<ProjectListener>> ProjectDispatcher::registry_copy() const {
  std::shared_lock<std::shared_mutex> hold(registry_lock_);
  return registry_;
}

void ProjectDispatcher::warn_listener_failed() const {
  log::warn(kCallbacksTarget, "project listener panicked on " + project_id_);
}

void ProjectDispatcher::push(DispatchMessage message) {
  {
    std::lock_guard<std::mutex> hold(queue_lock_);
    queue_.push_back(std::move(message));
  }
  wake_.notify_all();
}

// Blocks until there is a message and takes the oldest. The move leaves an empty shell at the
// front, which pop_front then removes.
DispatchMessage ProjectDispatcher::take() {
  std::unique_lock<std::mutex> hold(queue_lock_);
  // Woken by every push; `close` always pushes the Stop that ends the loop.
  wake_.wait(hold, [&] { return !queue_.empty(); });
  DispatchMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

// Only looks and takes nothing. A yes stays true after the lock is let go, because pushes go to
// the back and the loop that asks is the one that takes. A job or a Stop at the front answers no,
// so an owed on_state_changed goes out ahead of it.
bool ProjectDispatcher::front_is_state_change() {
  std::lock_guard<std::mutex> hold(queue_lock_);
  if (queue_.empty()) return false;
  const auto& front = queue_.front().value;
  return std::holds_alternative<DispatchMessage::Applied>(front) || std::holds_alternative<DispatchMessage::Adopted>(front);
}

void ProjectDispatcher::deliver_job(const JobFrame& event) {
  const ordered_json* job = find_payload_member(event.data, "job");
  // A missing job is passed to the reader as null instead of being skipped in silence. Being a
  // named object of the same type, it also lets the conditional yield a reference, without copying
  // the payload.
  static const ordered_json null_job;
  Result<JobDto> decoded = read_job_payload(job == nullptr ? null_job : *job);
  if (!decoded) {
    log::warn(kCallbacksTarget, "dropping unparsable job event " + event.type + " on project " + project_id_ + ": " +
                                    decoded.error().message);
    return;
  }
  // Stays null for a type that is not listed, and then nobody is called. The payload is decoded
  // before that, so an unreadable record is logged whatever its type.
  void (ProjectListener::*operation)(const JobDto&) = nullptr;
  if (event.type == "toolpath.job.started") operation = &ProjectListener::on_job_started;
  if (event.type == "toolpath.job.progress") operation = &ProjectListener::on_job_progress;
  if (event.type == "toolpath.job.completed") operation = &ProjectListener::on_job_completed;
  if (event.type == "toolpath.job.cancelled") operation = &ProjectListener::on_job_cancelled;
  if (event.type == "toolpath.job.failed") operation = &ProjectListener::on_job_failed;
  if (operation == nullptr) return;
  call_listeners([&](ProjectListener& listener) { (listener.*operation)(*decoded); });
}

void ProjectDispatcher::hand_back(SharedState state) {
  // Before the first state arrives there is no previous one to give back.
  if (!state) return;
  std::lock_guard<std::mutex> hold(released_lock_);
  released_.push_back(std::move(state));
}

// Only the two kinds of message that carry a state have something to return; a job or a Stop is
// simply dropped.
void ProjectDispatcher::hand_back(DispatchMessage message) {
  if (auto* applied = std::get_if<DispatchMessage::Applied>(&message.value)) return hand_back(std::move(applied->state));
  if (auto* adopted = std::get_if<DispatchMessage::Adopted>(&message.value)) return hand_back(std::move(adopted->state));
}

std::vector<SharedState> ProjectDispatcher::take_released() {
  std::lock_guard<std::mutex> hold(released_lock_);
  // Swaps in an empty list under the lock, so the caller destroys the states after the lock has
  // been let go.
  return std::exchange(released_, {});
}

void ProjectDispatcher::run_listener_loop() {
  SharedState latest;
  bool pending = false;
  for (;;) {
    DispatchMessage message = take();
    // The state this message replaces goes back to the thread that made it.
    SharedState previous = latest;
    bool check = false;
    if (auto* applied = std::get_if<DispatchMessage::Applied>(&message.value)) {
      latest = applied->state;
      // The dispatch stands left of the || so that it runs even when a call is already owed; the
      // other way round, `pending` would cut the evaluation short and the event's own listener
      // calls would be lost.
      check = dispatch_project_event(*this, *latest, applied->event) || pending;
    } else if (auto* adopted = std::get_if<DispatchMessage::Adopted>(&message.value)) {
      // An adopted state comes without an event, so there is no specific call to make, only the
      // general one.
      latest = adopted->state;
      check = true;
    } else if (auto* job = std::get_if<DispatchMessage::Job>(&message.value)) {
      deliver_job(job->event);
      check = pending;
    } else {
      if (pending) notify_state_changed(*this, latest);
      return;
    }
    // The replaced state and the message's own reference are given away only now, after the
    // listener calls that borrowed from them.
    hand_back(std::move(previous));
    hand_back(std::move(message));
    // An undo or tool preset event that is not part of a run ends here without on_state_changed.
    if (!check) continue;
    // The call is owed until the run of state changes ends.
    if (front_is_state_change()) {
      pending = true;
      continue;
    }
    // Example: with Applied 1, Applied 2 and a job waiting, the first only sets `pending`. The
    // second finds the job at the front, so listeners get one call with state 2, before they hear
    // of the job.
    notify_state_changed(*this, latest);
    pending = false;
  }
}

// Returns a pointer into the caller's vector, valid only while that vector lives unchanged, or
// null for an unknown id. The two searches below follow the same rule.
const GroupDto* find_group_by_id(const std::vector<GroupDto>& groups, std::string_view id) {
  for (const GroupDto& group : groups)
    if (group.id == id) return &group;
  return nullptr;
}

const OperationDto* find_operation_by_id(const std::vector<OperationDto>& operations, std::string_view id) {
  for (const OperationDto& operation : operations)
    if (operation.id == id) return &operation;
  return nullptr;
}

const PartStateDto* find_part_by_id(const std::vector<PartStateDto>& parts, std::string_view id) {
  for (const PartStateDto& part : parts)
    if (part.part.id == id) return &part;
  return nullptr;
}

// The event may name a part that the state does not hold; then there is no record to show and
// nobody is called.
void notify_part_changed(ProjectDispatcher& dispatcher, const std::vector<PartStateDto>& parts,
                         std::string_view part_id) {
  const PartStateDto* part = find_part_by_id(parts, part_id);
  if (part == nullptr) return;
  dispatcher.call_listeners([&](ProjectListener& listener) { listener.on_part_changed(*part); });
}

void notify_state_changed(ProjectDispatcher& dispatcher, const SharedState& state) {
  if (!state) return;
  dispatcher.call_listeners([&](ProjectListener& listener) { listener.on_state_changed(*state); });
}

// Makes the calls specific to one event and returns whether on_state_changed is due as well.
// `state` must be the one that belongs to the event, because listeners are mostly given its
// records and not the payload's. Records lent to them are borrowed from it for the length of the
// call.
bool dispatch_project_event(ProjectDispatcher& dispatcher, const ProjectStateDto& state,
                            const ProjectEventFrame& event) {
  const std::string_view type = event.type;
  const ordered_json& data = event.data;
  auto each = [&](auto call) { dispatcher.call_listeners(call); };
  if (type == "project.setup.changed") {
    each([&](ProjectListener& l) { l.on_setup_changed(state); });
  } else if (type == "project.persistence.changed") {
    each([&](ProjectListener& l) { l.on_persistence_changed(state); });
  } else if (is_one_of(type, {"project.opened", "project.closed"})) {
    each([&](ProjectListener& l) { l.on_clients_changed(state); });
  } else if (type == "project.undo.state.changed") {
    deliver_decoded(dispatcher, data, "state", "UndoStateDto", read_undo_state_payload,
                    [](ProjectListener& l, const UndoStateDto& record) { l.on_undo_state_changed(record); });
    // These records come from the payload and not from the project state, so no general call is
    // due for them.
    return false;
  } else if (type == "project.tool_preset.changed") {
    deliver_decoded(dispatcher, data, "preset", "ToolPresetDto", read_tool_preset_payload,
                    [](ProjectListener& l, const ToolPresetDto& record) { l.on_tool_preset_changed(record); });
    return false;
  } else if (type == "part.imported") {
    if (const PartStateDto* part = find_part_by_id(state.parts, id_text(data, "part_id")))
      each([&](ProjectListener& l) { l.on_part_imported(*part); });
  } else if (is_one_of(type, {"part.modifiers.changed", "path.renamed", "path.modifier.changed", "path_group.created",
                              "path_group.renamed", "path_group.deleted", "path_group.changed"})) {
    notify_part_changed(dispatcher, state.parts, id_text(data, "part_id"));
  } else if (type == "paths.modifiers.changed") {
    const ordered_json* changes = find_payload_member(data, "changes");
    if (changes != nullptr && changes->is_array()) {
      // One event may list several changes to the same part. For p1, p1, p2 the set lets through
      // the first p1 and p2, so listeners hear of each part once.
      std::set<std::string> seen;
      for (const ordered_json& change : *changes) {
        std::string part_id = id_text(change, "part_id");
        if (seen.insert(part_id).second) notify_part_changed(dispatcher, state.parts, part_id);
      }
    }
  } else if (type == "part.deleted") {
    // A deletion hands on the id alone and makes no lookup, so the call does not depend on the
    // state still holding the part.
    const std::string id = id_text(data, "part_id");
    each([&](ProjectListener& l) { l.on_part_deleted(id); });
  } else if (is_one_of(type, {"operation.created", "operation.duplicated"})) {
    // The payload's copy is used only for its id; what listeners get is the operation as it stands
    // in the state.
    if (const OperationDto* operation = find_operation_by_id(state.operations, nested_id_text(data, "operation")))
      each([&](ProjectListener& l) { l.on_operation_created(*operation); });
  } else if (is_one_of(type, {"operation.renamed", "operation.properties.changed", "operation.entry_point.changed",
                              "operation.entry_strategy.changed", "operation.target.changed", "operation.tabs.changed",
                              "operation.selector.changed", "operation.enabled.changed",
                              "operation.tool_preset.changed", "operation.group.changed"})) {
    if (const OperationDto* operation = find_operation_by_id(state.operations, id_text(data, "operation_id")))
      each([&](ProjectListener& l) { l.on_operation_changed(*operation); });
  } else if (type == "operations.properties.changed") {
    const ordered_json* changes = find_payload_member(data, "changes");
    // Unlike the parts above, operations are told once per entry, so one listed twice is announced
    // twice. An entry whose id is not in the state is passed over.
    if (changes != nullptr && changes->is_array())
      for (const ordered_json& change : *changes)
        if (const OperationDto* operation = find_operation_by_id(state.operations, id_text(change, "operation_id")))
          each([&](ProjectListener& l) { l.on_operation_changed(*operation); });
  } else if (type == "operation.deleted") {
    const std::string id = id_text(data, "operation_id");
    each([&](ProjectListener& l) { l.on_operation_deleted(id); });
  } else if (type == "operation_order.changed") {
    each([&](ProjectListener& l) { l.on_operation_order_changed(state.operations); });
  } else if (type == "group.created") {
    if (const GroupDto* group = find_group_by_id(state.groups, nested_id_text(data, "group")))
      each([&](ProjectListener& l) { l.on_group_created(*group); });
  } else if (is_one_of(type, {"group.renamed", "group.properties.changed"})) {
    if (const GroupDto* group = find_group_by_id(state.groups, id_text(data, "group_id")))
      each([&](ProjectListener& l) { l.on_group_changed(*group); });
  } else if (type == "group.deleted") {
    const std::string id = id_text(data, "group_id");
    each([&](ProjectListener& l) { l.on_group_deleted(id); });
  }
  // Also reached by types without a branch above: they have no call of their own, but listeners
  // still learn that the state changed.
  return true;
}

}  // namespace kolvo::cam_client
