/*
 * Workers share one first-in, first-out queue guarded by lock_ and sleep on wake_ until a job or
 * the stop flag appears. post appends under the lock and wakes one worker; stop sets the flag,
 * wakes them all and joins them. Jobs run outside the lock, so a job may itself post.
 */
#include "server/blocking_pool/blocking_pool.h"

#include <algorithm>

#include "base/log.h"

namespace kolvo::server {

std::size_t BlockingPool::default_threads() {
  const std::size_t cores = std::thread::hardware_concurrency();
  // A core count of 0 means unknown and gives 4; 6 cores give 12, and 24 are capped at 32.
  return std::clamp<std::size_t>(cores == 0 ? 4 : cores * 2, 4, 32);
}

BlockingPool::BlockingPool(std::size_t threads) {
  const std::size_t count = std::clamp<std::size_t>(threads, 1, kMaxThreads);
  threads_.reserve(count);
  // A throwing constructor skips the destructor, and destroying a joinable std::thread calls
  // std::terminate.
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { work_loop(i); });
  } catch (...) {
    // The threads already started are joined before the failure leaves.
    stop();
    throw;
  }
}

BlockingPool::~BlockingPool() { stop(); }

bool BlockingPool::post(std::function<void()> job) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void BlockingPool::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void BlockingPool::work_loop(std::size_t index) {
  log::set_thread_name("kolvo-blocking-" + std::to_string(index));
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    log::catch_logged("a blocking job", job);
  }
}

}  // namespace kolvo::server
