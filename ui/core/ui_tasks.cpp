#include "ui/core/ui_tasks.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log.h"

namespace kolvo::ui {
namespace {

// Constant-initialised, so usable from any static constructor that posts.
// Tasks are appended to a vector the drain takes whole, so it never pops
// from the front.
//
// A drain's take waits in `taken`. A task opening a dialog runs a nested
// event loop whose drains run the rest of `taken` before anything posted
// since, so every task runs after all posted before it, dialogs or not. Its
// front is `head` (both cleared once run out); `popped` counts tasks ever
// taken off the front, so each drain stops at the last task it took.
//
// The wake has its own lock, never held with the queue's: a wake in flight
// finishes before `close_ui_tasks` returns, so once the queue is closed no
// thread touches the application about to be deleted.
//
// `wake_out` keeps one wake outstanding per burst: a post sends one only
// when none is, each drain's start consumes it, and a drain stopped at its
// budget with work left sends the next itself.
struct Queue {
  std::mutex lock;
  std::vector<service::Task> tasks;
  std::vector<service::Task> taken;
  std::size_t head = 0;
  std::uint64_t popped = 0;
  // Urgent tasks, run before anything in `taken` or `tasks`.
  std::vector<service::Task> urgent;
  // A wake was sent and no drain has started since: posts send no other.
  bool wake_out = false;
  bool closed = false;
  std::mutex wake_lock;
  UiWake wake = nullptr;
};

constinit Queue queue;

void send_wake() {
  std::lock_guard hold(queue.wake_lock);
  if (queue.wake != nullptr) queue.wake();
}

}  // namespace

namespace {

void post_to(std::vector<service::Task> Queue::*list, service::Task task) {
  bool wake = false;
  {
    std::lock_guard hold(queue.lock);
    if (!queue.closed) {
      (queue.*list).push_back(std::move(task));
      wake = !queue.wake_out;
      queue.wake_out = true;
    }
  }
  // Unrun, destroyed here outside the lock: its captures may post in turn.
  task = nullptr;
  if (wake) send_wake();
}

}  // namespace

void post_ui_task(service::Task task) { post_to(&Queue::tasks, std::move(task)); }

void post_ui_task_first(service::Task task) { post_to(&Queue::urgent, std::move(task)); }

void run_ui_tasks() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  std::uint64_t last = 0;
  {
    std::lock_guard hold(queue.lock);
    queue.wake_out = false;
    for (service::Task& task : queue.tasks) queue.taken.push_back(std::move(task));
    queue.tasks.clear();
    last = queue.popped + (queue.taken.size() - queue.head);
  }
  for (bool first = true;; first = false) {
    service::Task task;
    bool cut = false;
    bool wake = false;
    {
      std::lock_guard hold(queue.lock);
      const bool taken_left = queue.head < queue.taken.size() && queue.popped < last;
      if (queue.urgent.empty() && !taken_left) return;
      if (!first && Clock::now() - started >= kUiDrainBudget) {
        // The rest waits for the next drain, after the event loop has had
        // its turn; a post since this drain began has asked for it already.
        cut = true;
        wake = !queue.wake_out;
        queue.wake_out = true;
      } else if (!queue.urgent.empty()) {
        task = std::move(queue.urgent.front());
        queue.urgent.erase(queue.urgent.begin());
      } else {
        task = std::move(queue.taken[queue.head]);
        ++queue.head;
        ++queue.popped;
        if (queue.head == queue.taken.size()) {
          queue.taken.clear();
          queue.head = 0;
        }
      }
    }
    if (cut) {
      if (wake) send_wake();
      return;
    }
    if (task) log::catch_logged("a UI task", task);
    // Each task's captures go as soon as it has run, outside the lock: they
    // may post in turn.
    task = nullptr;
  }
}

void install_ui_wake(UiWake wake) {
  {
    std::lock_guard hold(queue.wake_lock);
    queue.wake = wake;
  }
  bool waiting = false;
  {
    std::lock_guard hold(queue.lock);
    queue.closed = false;
    waiting = !queue.tasks.empty() || !queue.urgent.empty() || queue.head < queue.taken.size();
    queue.wake_out = waiting;
  }
  if (waiting) send_wake();
}

void close_ui_tasks() {
  {
    std::lock_guard hold(queue.wake_lock);
    queue.wake = nullptr;
  }
  std::vector<service::Task> dropped;
  std::vector<service::Task> dropped_taken;
  std::vector<service::Task> dropped_urgent;
  {
    std::lock_guard hold(queue.lock);
    queue.closed = true;
    queue.wake_out = false;
    dropped.swap(queue.tasks);
    dropped_taken.swap(queue.taken);
    dropped_urgent.swap(queue.urgent);
    queue.head = 0;
  }
}

}  // namespace kolvo::ui
