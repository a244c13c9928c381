/*
 * Runs work on threads it owns and reaps them lazily: a thread raises its done flag as its last
 * guarded step, and a later start or join_started_with sees the flag and joins it. close shuts the
 * door first, then cancels and joins what is left. The list, the closed flag and the done flags
 * change under lock_.
 */
#include "server/state/nest_threads.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "base/log.h"

namespace kolvo::server {

NestThreads::~NestThreads() { close(); }

void NestThreads::join_finished_locked() {
  std::erase_if(threads_, [](Running& running) {
    // The flag is raised under lock_, which the caller holds now, so a thread seen as done has
    // already let go of it and this join cannot deadlock.
    if (!running.done->load(std::memory_order_acquire)) return false;
    running.thread.join();
    return true;
  });
}

Status NestThreads::start(std::string name, CancelToken token, std::function<void()> work) {
  std::lock_guard guard(lock_);
  if (closed_) return fail("the server is stopping");
  join_finished_locked();
  if (gate_) KOLVO_TRY_STATUS(gate_(name));
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([this, name, done, work = std::move(work)]() mutable {
      log::set_thread_name(name);
      log::catch_logged(name, work);
      work = nullptr;  // what the work holds goes before the thread counts as done
      {
        // Without the lock, the flag could change between join_started_with's check and its sleep,
        // and the wakeup would be lost.
        std::lock_guard guard(lock_);
        done->store(true, std::memory_order_release);
      }
      // This object outlives the thread: whoever joins it waits for its end.
      ended_.notify_all();
    });
    threads_.push_back({std::move(thread), std::move(token), std::move(done)});
  } catch (const std::system_error& error) {
    return fail(error.what());
  }
  return ok();
}

void NestThreads::close() {
  std::vector<Running> threads;
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    // Ending threads need lock_ to raise their flag, so the list is swapped out and joined
    // unlocked.
    threads.swap(threads_);
  }
  stop_.cancel();
  // Cancelling all tokens before the first join lets the threads wind down side by side.
  for (Running& running : threads) running.token.cancel();
  for (Running& running : threads) running.thread.join();
}

Status NestThreads::join_started_with(std::span<const CancelToken> tokens, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto ours = [&](const Running& running) {
    return std::find(tokens.begin(), tokens.end(), running.token) != tokens.end();
  };
  std::unique_lock guard(lock_);
  const bool all_ended = ended_.wait_until(guard, deadline, [&] {
    join_finished_locked();
    return std::none_of(threads_.begin(), threads_.end(), ours);
  });
  if (!all_ended) return fail("the nests did not stop in time");
  return ok();
}

bool NestThreads::closed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

std::size_t NestThreads::count() const {
  std::lock_guard guard(lock_);
  return threads_.size();
}

void NestThreads::set_start_gate(std::function<Status(std::string_view name)> gate) {
  std::lock_guard guard(lock_);
  gate_ = std::move(gate);
}

}  // namespace kolvo::server
