/*
 * Queues posted tasks under a mutex and runs them on the caller's thread with the lock released,
 * so a running task may post more. The executor reaches the queue through a weak pointer, and
 * closing the queue makes later posts vanish. The status recorder instead shares ownership of its
 * lines with the sink, which can therefore outlive it.
 */
#include "ui/app/testing/manual_executor.h"

#include <utility>

namespace kolvo::ui::testing {

struct ManualUiExecutor::Queue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<service::Task> tasks;
  bool open = true;
};

ManualUiExecutor::ManualUiExecutor() : queue_(std::make_shared<Queue>()) {
  std::weak_ptr<Queue> weak = queue_;
  executor_ = std::make_shared<const service::Executor>([weak](service::Task task) {
    std::shared_ptr<Queue> queue = weak.lock();
    if (!queue) return;
    {
      std::lock_guard guard(queue->lock);
      if (!queue->open) return;
      queue->tasks.push_back(std::move(task));
    }
    queue->posted.notify_all();
  });
}

ManualUiExecutor::~ManualUiExecutor() {
  std::deque<service::Task> left;
  {
    std::lock_guard guard(queue_->lock);
    queue_->open = false;
    left.swap(queue_->tasks);
  }
  // Destroyed outside the lock: a task's captures may post while they go.
  left.clear();
}

std::size_t ManualUiExecutor::run_pending() {
  std::deque<service::Task> batch;
  {
    std::lock_guard guard(queue_->lock);
    // The swap fixes the batch: with two tasks queued, the first posting a third, this call
    // returns 2 and the third stays queued.
    batch.swap(queue_->tasks);
  }
  const std::size_t count = batch.size();
  for (service::Task& task : batch) task();
  return count;
}

bool ManualUiExecutor::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    service::Task task;
    {
      std::unique_lock guard(queue_->lock);
      // The wait fails only if the queue is still empty at the deadline. The condition is then
      // asked once more, since another thread may have met it without posting.
      if (!queue_->posted.wait_until(guard, deadline, [&] { return !queue_->tasks.empty(); })) return done();
      task = std::move(queue_->tasks.front());
      queue_->tasks.pop_front();
    }
    task();
  }
}

void ManualUiExecutor::run_for(std::chrono::milliseconds span) {
  (void)run_until([] { return false; }, span);
}

std::size_t ManualUiExecutor::queued() const {
  std::lock_guard guard(queue_->lock);
  return queue_->tasks.size();
}

std::function<void(const std::string&)> StatusRecorder::sink() {
  return [lines = lines_](const std::string& text) {
    std::lock_guard guard(lines->lock);
    lines->lines.push_back(text);
  };
}

std::vector<std::string> StatusRecorder::lines() const {
  std::lock_guard guard(lines_->lock);
  return lines_->lines;
}

}  // namespace kolvo::ui::testing
