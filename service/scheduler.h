// The GUI's ways of running work off the Qt thread: the timer `Scheduler`,
// which runs each task a fixed 120 ms after hand-in (the edit delay), and
// `Lane`s, named worker threads with an unbounded FIFO queue each. Every task
// runs under the panic guard: a throwing task is logged and the thread goes on.
//
// Threads: the process-wide scheduler's "ui-timer" thread, started on first
// use, and one worker per lane, all joinable: at exit the UI calls
// `shutdown_scheduler` and `Lane::close_and_join` (or drops its lanes).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"

namespace kolvo::service {

// Runs at most once; destroyed unrun when it never gets its turn.
using Task = std::move_only_function<void()>;

inline constexpr std::chrono::milliseconds kSchedulerDelay{120};

class Scheduler {
 public:
  // Its "ui-timer" thread running, or the system's sentence when it cannot
  // start.
  static Result<std::shared_ptr<Scheduler>> start();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `task` on the timer thread 120 ms from now, never on the caller's.
  // Tasks run one at a time in hand-in order, never under the lock, so a task
  // may schedule more. After `shutdown` the task is destroyed unrun.
  void schedule(Task task);

  // Wakes the timer thread, waits for a running task and joins it; pending
  // entries are destroyed unrun. Idempotent. From a timer task it only stops
  // the loop (the join is deferred).
  void shutdown();

  // Waiting for their deadline.
  std::size_t pending_count() const;

  // Outlives this object while the thread runs.
  struct State;

 private:
  Scheduler();

  std::shared_ptr<State> state_;
  std::mutex join_lock_;
  std::thread timer_;
};

// To the process-wide scheduler, started on first use. When its thread could
// not start, the task runs at once on the calling thread, under the panic
// guard.
void schedule(Task task);
// At UI exit; later tasks are dropped.
void shutdown_scheduler();

// Tasks posted to one lane run in posting order, one at a time, under the
// guard labelled "a task on {name}".
class Lane {
 public:
  // Fails with the system's sentence.
  static Result<std::shared_ptr<Lane>> start(std::string name);
  // Closes the lane and joins its worker once the queued tasks have run (from
  // the worker itself the join is deferred to `join_deferred_threads`).
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  const std::string& name() const;

  // Returns at once. On a closed lane the task is destroyed unrun.
  void post(Task task);
  // Refuses further tasks; the queued ones still run, in order, then the
  // worker ends. Any number of calls, from any thread.
  void close();
  // `close`, then waits for the queued tasks to run and the worker to end.
  void close_and_join();

  // Outlives this object while the worker runs.
  struct State;

 private:
  explicit Lane(std::string name);

  std::shared_ptr<State> state_;
  std::mutex join_lock_;
  std::thread worker_;
};

// The UI posts its server calls through one per lane.
using Executor = std::function<void(Task)>;
// Holds a reference to `lane`.
Executor lane_executor(std::shared_ptr<Lane> lane);

}  // namespace kolvo::service
