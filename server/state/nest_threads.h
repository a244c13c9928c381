// The owner of the server's nest threads: one joinable thread per stock per
// rebuild, named "kolvo-nest-{generation}" (the operating system gets the
// first 15 bytes). A finished thread is joined by the next start; closing
// cancels every running thread's token and joins them all, so no nest
// outlives the state it reports to. Every exception escaping a thread's work is
// caught there and logged; the work itself reports its own outcome.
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

  // Starts `work` on a thread of its own, after joining the threads that have
  // finished. Fails with "the server is stopping" once closed, or with the
  // system's reason when the thread cannot start (the work is then dropped
  // unrun). The token is cancelled when the owner closes.
  Status start(std::string name, CancelToken token, std::function<void()> work);

  // Refuses new threads, cancels every running thread's token and joins every
  // thread. Idempotent; never called from a nest thread.
  void close();
  bool closed() const;

  // The server's stop: a token close() cancels, for request work that runs on
  // the pool rather than on a nest thread (a design's open and the drawing of
  // its decals), so that a stop ends it at its next check point.
  const CancelToken& stop_token() const { return stop_; }

  // Waits until every thread started with one of `tokens` has finished and
  // joins those, leaving the others running: a session dropped before it was
  // ever shared waits here for its own nests, woken as each thread ends;
  // after `limit` fails with "the nests did not stop in time" (the threads
  // that ended are joined, the rest stay owned here and are joined at close).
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
