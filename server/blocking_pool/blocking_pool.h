// The server's one pool of blocking threads: route handlers do design, file
// and socket work that may not run on the serving threads, so every handler
// runs here and its answer goes back to the connection that asked.
//
// The threads are bounded and started with the pool. A job that throws never
// ends its thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"
#include "server/error/api_error.h"

namespace kolvo::server {

class BlockingPool {
 public:
  // At least one thread; more than kMaxThreads are never started.
  static constexpr std::size_t kMaxThreads = 64;
  static std::size_t default_threads();

  // Throws std::system_error when a thread cannot be started (the started
  // ones joined first); the server's start turns that into its sentence.
  explicit BlockingPool(std::size_t threads = default_threads());
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues a job; false (the job dropped, never run) once the pool stops.
  // An exception escaping the job is logged and swallowed.
  bool post(std::function<void()> job);

  // Runs `work` on a pool thread and hands `done` its value, or, when the
  // work throws, the failed-task error (500 "internal", logged under the
  // task's name). False when the pool has stopped: neither is called.
  template <class T>
  bool run(std::string task, std::function<T()> work, std::function<void(Result<T, ApiError>)> done) {
    return post([task = std::move(task), work = std::move(work), done = std::move(done)] {
      done(guarded<T>(task, work));
    });
  }

  // Refuses new jobs, runs the queued ones, joins every thread. Idempotent;
  // not to be called from a pool thread.
  void stop();

  std::size_t thread_count() const { return threads_.size(); }

 private:
  template <class T>
  static Result<T, ApiError> guarded(const std::string& task, const std::function<T()>& work) {
    try {
      return work();
    } catch (...) {
      return Unexpected<ApiError>{failed_task_error(panicked_task_description(task, std::current_exception()))};
    }
  }
  void work_loop(std::size_t index);

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kolvo::server
