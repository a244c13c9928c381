#include "service/scheduler.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "service/deferred_join.h"

namespace kolvo::service {

namespace {

struct Entry {
  Task task;
  std::uint64_t sequence;
  std::chrono::steady_clock::time_point deadline;
};

// Heap order: the entry that runs first sits at the front, so "later" is the
// comparison std::push_heap needs for a min-heap.
bool runs_later(const Entry& a, const Entry& b) {
  if (a.deadline != b.deadline) return a.deadline > b.deadline;
  return a.sequence > b.sequence;
}

}  // namespace

struct Scheduler::State {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<Entry> heap;  // a min-heap by (deadline, sequence)
  std::uint64_t sequence = 0;
  bool stopping = false;

  void run();
};

void Scheduler::State::run() {
  log::set_thread_name("ui-timer");
  std::unique_lock held(lock);
  while (!stopping) {
    if (heap.empty()) {
      wake.wait(held);
      continue;
    }
    // A copy: the heap may grow, and move, while the thread waits.
    const auto deadline = heap.front().deadline;
    if (deadline > std::chrono::steady_clock::now()) {
      // A wake-up before the deadline, a spurious one and a new entry are all
      // handled by looking again.
      wake.wait_until(held, deadline);
      continue;
    }
    std::pop_heap(heap.begin(), heap.end(), runs_later);
    Task task = std::move(heap.back().task);
    heap.pop_back();
    held.unlock();
    log::catch_logged("a timer task", task);
    task = nullptr;  // its captures go before the lock is taken again
    held.lock();
  }
}

Scheduler::Scheduler() : state_(std::make_shared<State>()) {}

Result<std::shared_ptr<Scheduler>> Scheduler::start() {
  std::shared_ptr<Scheduler> scheduler(new Scheduler());
  try {
    scheduler->timer_ = std::thread([state = scheduler->state_] { state->run(); });
  } catch (const std::system_error& e) {
    return fail(std::string("cannot start the timer thread: ") + e.what());
  }
  return scheduler;
}

Scheduler::~Scheduler() { shutdown(); }

void Scheduler::schedule(Task task) {
  std::unique_lock held(state_->lock);
  if (state_->stopping) {
    held.unlock();
    return;  // destroyed unrun (outside the lock), as at process end
  }
  // The clock is read under the lock and the delay is the same for every
  // task, so deadlines never decrease in sequence order.
  Entry entry{std::move(task), ++state_->sequence, std::chrono::steady_clock::now() + kSchedulerDelay};
  state_->heap.push_back(std::move(entry));
  std::push_heap(state_->heap.begin(), state_->heap.end(), runs_later);
  state_->wake.notify_one();
}

void Scheduler::shutdown() {
  std::vector<Entry> dropped;
  {
    std::lock_guard held(state_->lock);
    state_->stopping = true;
    dropped.swap(state_->heap);
    state_->wake.notify_all();
  }
  // Pending tasks are destroyed outside the lock: their captures may take
  // other locks, or schedule, in their destructors.
  dropped.clear();
  std::lock_guard join(join_lock_);
  join_or_defer(timer_);
}

std::size_t Scheduler::pending_count() const {
  std::lock_guard held(state_->lock);
  return state_->heap.size();
}

namespace {

struct ProcessScheduler {
  std::mutex lock;
  bool started = false;
  bool shut_down = false;
  std::shared_ptr<Scheduler> scheduler;  // empty when its thread failed to start, or after shut-down
};

ProcessScheduler& process_scheduler() {
  static ProcessScheduler state;
  return state;
}

}  // namespace

void schedule(Task task) {
  std::shared_ptr<Scheduler> scheduler;
  bool run_here = false;
  {
    ProcessScheduler& state = process_scheduler();
    std::lock_guard held(state.lock);
    if (!state.started && !state.shut_down) {
      state.started = true;
      auto started = Scheduler::start();
      if (started) {
        state.scheduler = std::move(started).value();
      } else {
        log::warn("lib_sandle::scheduler", started.error().message);
      }
    }
    scheduler = state.scheduler;
    run_here = !scheduler && !state.shut_down;
  }
  if (scheduler) {
    scheduler->schedule(std::move(task));
  } else if (run_here) {
    // Without a timer thread the task runs at once, but still guarded.
    log::catch_logged("a timer task", task);
  }
}

void shutdown_scheduler() {
  std::shared_ptr<Scheduler> scheduler;
  {
    ProcessScheduler& state = process_scheduler();
    std::lock_guard held(state.lock);
    state.shut_down = true;
    scheduler = std::move(state.scheduler);
  }
  if (scheduler) scheduler->shutdown();
}

// ---------------------------------------------------------------- lanes

struct Lane::State {
  std::string name;
  std::string label;  // the panic guard's description
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Task> queue;
  bool open = true;

  void work();
};

void Lane::State::work() {
  log::set_thread_name(name);
  std::unique_lock held(lock);
  for (;;) {
    wake.wait(held, [this] { return !queue.empty() || !open; });
    if (queue.empty()) return;  // closed and drained
    Task task = std::move(queue.front());
    queue.pop_front();
    held.unlock();
    log::catch_logged(label, task);
    task = nullptr;
    held.lock();
  }
}

Lane::Lane(std::string name) : state_(std::make_shared<State>()) {
  state_->label = "a task on " + name;
  state_->name = std::move(name);
}

Result<std::shared_ptr<Lane>> Lane::start(std::string name) {
  std::shared_ptr<Lane> lane(new Lane(std::move(name)));
  try {
    lane->worker_ = std::thread([state = lane->state_] { state->work(); });
  } catch (const std::system_error& e) {
    return fail("cannot start the thread " + lane->state_->name + ": " + e.what());
  }
  return lane;
}

Lane::~Lane() { close_and_join(); }

const std::string& Lane::name() const { return state_->name; }

void Lane::post(Task task) {
  std::unique_lock held(state_->lock);
  if (!state_->open) {
    held.unlock();
    return;  // destroyed unrun, outside the lock
  }
  state_->queue.push_back(std::move(task));
  state_->wake.notify_one();
}

void Lane::close() {
  std::lock_guard held(state_->lock);
  state_->open = false;
  state_->wake.notify_all();
}

void Lane::close_and_join() {
  close();
  std::lock_guard join(join_lock_);
  join_or_defer(worker_);
}

Executor lane_executor(std::shared_ptr<Lane> lane) {
  return [lane = std::move(lane)](Task task) { lane->post(std::move(task)); };
}

}  // namespace kolvo::service
