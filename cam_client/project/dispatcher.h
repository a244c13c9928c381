// Telling an open project's listeners what changed. The replica thread, the
// reconcile and `close` put messages on the dispatcher's unbounded queue; the
// project's listener thread ("quorvane-notify-{id}") takes them in order,
// hands each applied event to `dispatch_project_event`, decodes and delivers
// toolpath job events, and calls `on_state_changed` once after each run of
// consecutive state changes, with the newest state.
//
// Listener calls never run under a lock: the registry is copied under its
// read lock first, so a listener may add or remove listeners (the change
// counts from the next message). A listener that throws is logged ("project
// listener panicked on {id}") and the next one is called.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cam_client/records/job.h"
#include "cam_client/records/project_state.h"
#include "cam_client/subscription/subscription.h"

namespace kolvo::cam_client {

inline constexpr std::string_view kCallbacksTarget = "quorvane_client::project::callbacks";

// The listener interface of an open project; every operation does nothing
// unless overridden. Arguments are borrowed for the call only: records point
// into the published state after the event.
class ProjectListener {
 public:
  virtual ~ProjectListener() = default;
  virtual void on_state_changed(const ProjectStateDto&) {}
  virtual void on_setup_changed(const ProjectStateDto&) {}
  virtual void on_persistence_changed(const ProjectStateDto&) {}
  virtual void on_clients_changed(const ProjectStateDto&) {}
  virtual void on_part_imported(const PartStateDto&) {}
  virtual void on_part_changed(const PartStateDto&) {}
  virtual void on_part_deleted(const std::string&) {}
  virtual void on_operation_created(const OperationDto&) {}
  virtual void on_operation_changed(const OperationDto&) {}
  virtual void on_operation_deleted(const std::string&) {}
  virtual void on_operation_order_changed(const std::vector<OperationDto>&) {}
  virtual void on_group_created(const GroupDto&) {}
  virtual void on_group_changed(const GroupDto&) {}
  virtual void on_group_deleted(const std::string&) {}
  virtual void on_undo_state_changed(const UndoStateDto&) {}
  virtual void on_tool_preset_changed(const ToolPresetDto&) {}
  virtual void on_job_started(const JobDto&) {}
  virtual void on_job_progress(const JobDto&) {}
  virtual void on_job_completed(const JobDto&) {}
  virtual void on_job_cancelled(const JobDto&) {}
  virtual void on_job_failed(const JobDto&) {}
};

using SharedState = std::shared_ptr<const ProjectStateDto>;

struct DispatchMessage {
  struct Applied {
    SharedState state;
    ProjectEventFrame event;
  };
  struct Adopted {
    SharedState state;
  };
  struct Job {
    JobFrame event;
  };
  struct Stop {};
  std::variant<Applied, Adopted, Job, Stop> value;
};

class ProjectDispatcher {
 public:
  explicit ProjectDispatcher(std::string project_id) : project_id_(std::move(project_id)) {}

  const std::string& project_id() const { return project_id_; }
  void add_listener(std::shared_ptr<ProjectListener> listener);
  // Every registration of that listener.
  void remove_listener(const ProjectListener* listener);

  // Appends and wakes the listener thread; never blocks for long.
  void push(DispatchMessage message);

  // The listener thread's body: returns at the `Stop` message, paying an
  // owed `on_state_changed` first.
  void run_listener_loop();

  // The states the listener thread has finished with. Released on the
  // replica thread, which made them: a large state freed on another thread
  // than the one that allocated it costs several times its copy.
  std::vector<SharedState> take_released();

  // Calls `call` on a copy of the registry, in order, each failure contained.
  template <class Call>
  void call_listeners(Call&& call) {
    for (const std::shared_ptr<ProjectListener>& listener : registry_copy()) call_one(*listener, call);
  }

 private:
  std::vector<std::shared_ptr<ProjectListener>> registry_copy() const;
  template <class Call>
  void call_one(ProjectListener& listener, Call& call) {
    try {
      call(listener);
    } catch (...) {
      warn_listener_failed();
    }
  }
  void warn_listener_failed() const;
  DispatchMessage take();
  bool front_is_state_change();
  void deliver_job(const JobFrame& event);
  void hand_back(SharedState state);
  void hand_back(DispatchMessage message);

  const std::string project_id_;
  mutable std::shared_mutex registry_lock_;
  std::vector<std::shared_ptr<ProjectListener>> registry_;
  std::mutex queue_lock_;
  std::condition_variable wake_;
  std::deque<DispatchMessage> queue_;
  std::mutex released_lock_;
  std::vector<SharedState> released_;
};

// Calls the listener operation of the event's type, its records found in
// `state` (the state after the event). False for "project.undo.state.changed"
// and "project.tool_preset.changed" (no state-changed call is owed for
// them), true for every other type.
bool dispatch_project_event(ProjectDispatcher& dispatcher, const ProjectStateDto& state,
                            const ProjectEventFrame& event);

// `on_part_changed` with the first part of that id; nothing when none has it.
void notify_part_changed(ProjectDispatcher& dispatcher, const std::vector<PartStateDto>& parts,
                         std::string_view part_id);
// `on_state_changed` with the state; nothing for none.
void notify_state_changed(ProjectDispatcher& dispatcher, const SharedState& state);

// The first record of that id, byte for byte.
const GroupDto* find_group_by_id(const std::vector<GroupDto>& groups, std::string_view id);
const OperationDto* find_operation_by_id(const std::vector<OperationDto>& operations, std::string_view id);
const PartStateDto* find_part_by_id(const std::vector<PartStateDto>& parts, std::string_view id);

}  // namespace kolvo::cam_client
