// The one road from any thread to the Qt thread: a thread posts a task, and
// the Qt thread runs it soon after from its event loop. Every UI update that
// starts elsewhere (client lanes, event dispatch, the launch hand-off) and
// every deferred step of the Qt thread itself goes through here.
//
// The queue is plain C++ so the logic above it tests without a display; the
// Qt side supplies only the wake (ui/shell installs it when it creates the
// application). Invariants, all guarded by one mutex that is never held while
// a task or the wake runs:
//   1. an empty queue means no wake is outstanding, a non-empty one means
//      exactly one is, so a burst of posts costs one wake;
//   2. `run_ui_tasks` takes the whole queue and runs only what it took: a task
//      posted meanwhile starts a new burst and runs in a later drain, so a
//      self-posting task cannot starve painting and input;
//   3. tasks run in posting order, also when a task opens a dialog: the
//      drains of its nested event loop run the tasks taken with it first;
//   4. an urgent task (a quit, a termination signal) runs before every task
//      not yet started, also those a drain has already taken;
//   5. a drain runs for at most `kUiDrainBudget`: what it took and has not
//      run yet waits for the next drain, which it asks a wake for, so input,
//      painting and the termination signal's notifier are served in between
//      however long the backlog.
#pragma once

#include <chrono>

#include "service/scheduler.h"

namespace kolvo::ui {

// Takes `task` and has it run once on the Qt thread, after everything posted
// before it (across all threads). Never runs it inside the call, not even on
// the Qt thread. After the application is gone (`close_ui_tasks`) the task is
// destroyed at once, unrun. Any thread; cannot fail.
void post_ui_task(service::Task task);

// As `post_ui_task`, but the task runs ahead of every task not yet started
// (after the one running, if any); urgent tasks keep their own posting order.
void post_ui_task_first(service::Task task);

// How long one drain runs tasks before it hands the Qt event loop back.
inline constexpr std::chrono::milliseconds kUiDrainBudget{16};

// Runs the tasks queued so far, in posting order, after any an outer drain
// took and has not run yet (a task of it is in a nested event loop), urgent
// ones first, until they are done or the drain's budget is spent; the Qt
// side calls it when the wake it queued is delivered. A task that throws is logged and the next
// one runs: a failure never unwinds into the Qt event loop. Qt thread only.
void run_ui_tasks();

// Posts its task with `post_ui_task`: the Executor that runs on the Qt thread.
struct UiExecutor {
  void operator()(service::Task task) const { post_ui_task(std::move(task)); }
};
inline constexpr UiExecutor ui_executor{};

// Asks the Qt event loop to call `run_ui_tasks` soon; called only outside the
// queue's lock, on the posting thread.
using UiWake = void (*)();

// Installs the wake (or, with nullptr, removes it) and opens the queue. Tasks
// that were posted while there was no wake are not stranded: a wake goes out
// for them at once. Called by the shell when it creates the application.
void install_ui_wake(UiWake wake);

// The application is gone: destroys the queued tasks unrun, removes the wake,
// and from now until the next `install_ui_wake` destroys every posted task at
// once instead of keeping it.
void close_ui_tasks();

}  // namespace kolvo::ui
