// The one road from any thread to the Qt thread, also for the Qt thread's
// own deferred steps. Plain C++ so the logic tests without a display; Qt
// supplies only the wake. Invariants, guarded by one mutex never held while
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

// Runs after everything posted before it from any thread; never inside the
// call, not even on the Qt thread. After `close_ui_tasks` the task is
// destroyed at once, unrun. Any thread; cannot fail.
void post_ui_task(service::Task task);

// Ahead of every task not yet started; urgent tasks keep their posting order.
void post_ui_task_first(service::Task task);

// How long one drain runs tasks before it hands the Qt event loop back.
inline constexpr std::chrono::milliseconds kUiDrainBudget{16};

// Called when the queued wake is delivered: runs as invariants 2-5 say. A
// task that throws is logged and the next one runs: a failure never unwinds
// into the Qt event loop. Qt thread only.
void run_ui_tasks();

// Posts with `post_ui_task`.
struct UiExecutor {
  void operator()(service::Task task) const { post_ui_task(std::move(task)); }
};
inline constexpr UiExecutor ui_executor{};

// Asks for `run_ui_tasks` soon; called outside the queue's lock, on the posting thread.
using UiWake = void (*)();

// nullptr removes it. Opens the queue; tasks posted while there was no wake
// get one at once. Called by the shell when it creates the application.
void install_ui_wake(UiWake wake);

// The application is gone: destroys queued tasks unrun, removes the wake,
// and until the next `install_ui_wake` destroys every posted task at once.
void close_ui_tasks();

}  // namespace kolvo::ui
