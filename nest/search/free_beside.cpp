#include "nest/search/free_beside.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

class Releaser {
 public:
  ~Releaser() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // False when `held` was not taken: the queue is full, the thread could not
  // start, or the process is ending.
  bool take(std::shared_ptr<void>& held) {
    std::unique_lock lock(mutex_);
    if (stopping_ || queue_.size() >= kMostWaiting) return false;
    // No thread in the loop: join the one that left it (outside the lock it
    // may still be freeing) and start another. Another call may do the same
    // meanwhile, so the state is looked at again after every join, and a
    // thread is started only where none is left to join.
    while (!running_) {
      if (thread_.joinable()) {
        std::thread ended = std::move(thread_);
        lock.unlock();
        ended.join();
        lock.lock();
        if (stopping_) return false;
        continue;
      }
      try {
        thread_ = std::thread([this] { run(); });
      } catch (...) {
        return false;
      }
      running_ = true;
    }
    queue_.push_back(std::move(held));
    wake_.notify_one();
    return true;
  }

 private:
  // Things taken but not yet freed, beyond which the caller frees its own.
  static constexpr std::size_t kMostWaiting = 64;
  // How long the thread waits for more before it ends: the passes of one
  // nest follow each other within milliseconds.
  static constexpr std::chrono::milliseconds kLinger{20};

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, kLinger, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        running_ = false;
        return;
      }
      std::shared_ptr<void> held = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      held.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<void>> queue_;
  bool stopping_ = false;
  bool running_ = false;  // a thread is in run()'s loop
  std::thread thread_;
};

Releaser& releaser() {
  static Releaser releaser;
  return releaser;
}

}  // namespace

void free_beside(std::shared_ptr<void> held) {
  if (held == nullptr || nest_processor_count() < 2) return;
  releaser().take(held);  // left to be freed here when not taken
}

}  // namespace kolvo::nest
