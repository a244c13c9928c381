// The GUI's ways of running work off the Qt thread: the timer `Scheduler`,
// which runs each task a fixed 120 ms after it was handed in (the edit delay),
// and `Lane`s, named worker threads with an unbounded first-in-first-out queue
// each. Every task runs under the panic guard: a throwing task is logged and
// the thread goes on with the next one.
//
// Threads: the process-wide scheduler's "ui-timer" thread, started on first
// use, and one worker per lane. All of them are joinable: the UI calls
// `shutdown_scheduler` and `Lane::close_and_join` (or drops its lanes) at exit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"

namespace kolvo::service {

// A unit of work: run at most once, destroyed unrun when it never gets its turn.
using Task = std::move_only_function<void()>;

// The delay of every scheduled task.
inline constexpr std::chrono::milliseconds kSchedulerDelay{120};

class Scheduler {
 public:
  // A scheduler with its timer thread "ui-timer" running, or the system's
  // sentence when the thread cannot start.
  static Result<std::shared_ptr<Scheduler>> start();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Queues `task` to run on the timer thread 120 ms from now. Tasks run one at
  // a time, in hand-in order (equal deadlines by hand-in sequence), never while
  // the lock is held, so a task may schedule further tasks. Never runs the task
  // on the caller's thread. After `shutdown` the task is destroyed unrun.
  void schedule(Task task);

  // Stops the timer thread: wakes it, waits for a running task to finish and
  // joins it; entries still pending are destroyed unrun. Idempotent. Called
  // from a timer task itself, it only stops the loop (the join is deferred).
  void shutdown();

  // Entries waiting for their deadline.
  std::size_t pending_count() const;

  // The timer thread's state; it outlives this object while the thread runs.
  struct State;

 private:
  Scheduler();

  std::shared_ptr<State> state_;
  std::mutex join_lock_;
  std::thread timer_;
};

// Hands `task` to the process-wide scheduler, started on first use. When its
// timer thread could not be started, the task runs at once on the calling
// thread, still under the panic guard.
void schedule(Task task);
// Shuts the process-wide scheduler down (UI exit); later tasks are dropped.
void shutdown_scheduler();

// A named worker thread with an unbounded queue: tasks posted to one lane run
// in posting order, one at a time, under the guard labelled "a task on {name}".
class Lane {
 public:
  // Starts the worker thread bearing `name`, or fails with the system's sentence.
  static Result<std::shared_ptr<Lane>> start(std::string name);
  // Closes the lane and joins its worker once the queued tasks have run (from
  // the worker itself the join is deferred to `join_deferred_threads`).
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  const std::string& name() const;

  // Appends `task`; returns at once. On a closed lane the task is destroyed unrun.
  void post(Task task);
  // Refuses further tasks; the queued ones still run, in order, then the worker
  // ends. Any number of calls, from any thread.
  void close();
  // `close`, then waits for the worker to run the queued tasks and end.
  void close_and_join();

  // The worker's state; it outlives this object while the worker runs.
  struct State;

 private:
  explicit Lane(std::string name);

  std::shared_ptr<State> state_;
  std::mutex join_lock_;
  std::thread worker_;
};

// Runs a task elsewhere: the UI posts its server calls through one per lane.
using Executor = std::function<void(Task)>;
// An executor that holds a reference to `lane` and posts every task to it.
Executor lane_executor(std::shared_ptr<Lane> lane);

}  // namespace kolvo::service
