// The owner of the server's nest threads: one joinable thread per stock per
// rebuild, named "kolvo-nest-{generation}" (the system keeps the first 15
// bytes). A finished thread is joined by the next start; closing cancels and
// joins them all, so no nest outlives the state it reports to. An exception
// escaping a thread's work is caught and logged there.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"

namespace kolvo::server {

class NestThreads {
 public:
  NestThreads() = default;
  ~NestThreads();  // closes
  NestThreads(const NestThreads&) = delete;
  NestThreads& operator=(const NestThreads&) = delete;

  // Starts `work` on a thread of its own, after joining finished threads.
  // Fails with "the server is stopping" once closed, or with the system's
  // reason when the thread cannot start (the work dropped unrun).
  Status start(std::string name, CancelToken token, std::function<void()> work);

  // Refuses new threads, cancels every running thread's token and joins every
  // thread. Idempotent; never called from a nest thread.
  void close();
  bool closed() const;

  // A token close() cancels, for request work on the pool rather than a nest
  // thread (a design's open, the drawing of its decals), so a stop ends it at
  // its next check point.
  const CancelToken& stop_token() const { return stop_; }

  // Joins every thread started with one of `tokens` once it ends, leaving the
  // others running (a session dropped before it was shared waits here for its
  // nests). After `limit` fails with "the nests did not stop in time"; the
  // threads still running are joined at close.
  Status join_started_with(std::span<const CancelToken> tokens, std::chrono::milliseconds limit);

  // Threads started and not yet joined.
  std::size_t count() const;

  // Tests only: consulted before each start; a failure stands for the system's
  // refusal to start the thread.
  void set_start_gate(std::function<Status(std::string_view name)> gate);

 private:
  struct Running {
    std::thread thread;
    CancelToken token;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void join_finished_locked();

  mutable std::mutex lock_;
  std::condition_variable ended_;  // notified as each thread ends
  std::vector<Running> threads_;  // guarded by lock_
  bool closed_ = false;           // guarded by lock_
  std::function<Status(std::string_view)> gate_;  // guarded by lock_
  CancelToken stop_;
};

}  // namespace kolvo::server
