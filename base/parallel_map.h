// The program's one worker loop: parallel_map applies a function to every item
// on scoped worker threads and returns the results in item order, whatever
// order the workers finished in; parallel_map_in_order hands them on in that
// order as they are made, holding a few at a time.
//
// Facts that always hold:
//  1. Every thread a call starts has been joined when the call returns; there
//     is no pool and nothing outlives a call.
//  2. The calling thread works beside its workers, so a call makes progress
//     even when it gets no worker at all.
//  3. Workers come from one process-wide budget of processor_count() - 1,
//     shared by every call on every thread, so nested and concurrent calls
//     never start more threads than the machine runs; with the budget spent a
//     call runs on its caller.
//  4. Each item goes to exactly one thread (an atomic counter), every worker
//     carrying the caller's cancellation token. The map never stops early: a
//     function that sees the token cancelled says so in its own result.
//  5. No exception leaves a thread: one escaping the function is caught, the
//     other threads finish their items, and the call fails with
//     "a scoped thread panicked" once all have ended.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"

namespace kolvo {

// When the function threw.
inline constexpr std::string_view kThreadPanickedText = "a scoped thread panicked";

// The override when one is set, else the processors this process may run on
// (its affinity mask; 0 counting as 1).
unsigned processor_count();
// Tests and benchmarks (0 counting as 1); none restores the system's. Returns
// the override it replaced, for tests/support/scoped_override.h.
std::optional<unsigned> set_processor_count_override(std::optional<unsigned> count);

namespace parallel_detail {

// Up to `wanted` from the process-wide budget, possibly none; each goes back
// through release_workers once its thread has been joined.
std::size_t acquire_workers(std::size_t wanted);
void release_workers(std::size_t count);
// Logs a thread the system refused to start; the call carries on with fewer.
void note_spawn_failure(const std::exception& e);
void note_panic(const std::string& what);
// For note_panic.
std::string panic_what(const std::exception_ptr& e);

// Returns granted workers to the budget when the call's scope ends.
class WorkerGrant {
 public:
  explicit WorkerGrant(std::size_t wanted) : count_(acquire_workers(wanted)) {}
  ~WorkerGrant() { release_workers(count_); }
  WorkerGrant(const WorkerGrant&) = delete;
  WorkerGrant& operator=(const WorkerGrant&) = delete;
  std::size_t count() const { return count_; }

 private:
  std::size_t count_;
};

// The first exception text seen by any thread of one call.
class PanicSlot {
 public:
  void keep(std::exception_ptr e) {
    std::string what = panic_what(e);
    std::lock_guard lock(mutex_);
    if (!what_) what_ = std::move(what);
  }
  // Once every thread of the call has ended.
  const std::optional<std::string>& what() const { return what_; }

 private:
  std::mutex mutex_;
  std::optional<std::string> what_;
};

}  // namespace parallel_detail

// At most `max_workers` threads in all, the caller one of them (0 means
// processor_count()). `fn` is called as fn(Item&) from several threads at once
// and must be safe to; each result is moved once into the list. Fails only
// when `fn` threw (fact 5); a result that is a failure is returned as any.
template <class Item, class Fn>
Result<std::vector<std::invoke_result_t<Fn&, Item&>>> parallel_map(std::span<Item> items, std::size_t max_workers,
                                                                   Fn fn) {
  using R = std::invoke_result_t<Fn&, Item&>;
  const std::size_t cap = max_workers == 0 ? processor_count() : max_workers;
  const std::size_t participants = std::min(cap, items.size());

  std::atomic<std::size_t> next{0};
  // One slot per item, written by the one thread that ran it: no lock between
  // the threads' results (a list under one lock made every thread of a map of
  // ten thousand items wait its turn at every item).
  std::vector<std::optional<R>> results(items.size());
  parallel_detail::PanicSlot panic;
  const std::optional<CancelToken> token = current_cancel_token();
  // Each thread's loop, under the caller's token: claim the next index (each
  // item goes to one thread), run it with no lock held. A throw ends this
  // thread's loop; the others go on with the items left.
  auto drain = [&] {
    run_with_token(token, [&] {
      for (;;) {
        const std::size_t i = next.fetch_add(1);
        if (i >= items.size()) return;
        try {
          results[i].emplace(fn(items[i]));
        } catch (...) {
          panic.keep(std::current_exception());
          return;
        }
      }
    });
  };
  {
    parallel_detail::WorkerGrant grant(participants < 2 ? 0 : participants - 1);
    std::vector<std::jthread> threads;
    try {
      threads.reserve(grant.count());
    } catch (...) {
      // No room for the handles: the caller does all the work.
    }
    for (std::size_t w = 0; w < grant.count() && threads.size() < threads.capacity(); ++w) {
      try {
        threads.emplace_back(drain);
      } catch (const std::exception& e) {
        // The system refused another thread: the threads already started and
        // the caller share the items left.
        parallel_detail::note_spawn_failure(e);
        break;
      }
    }
    drain();
  }  // every started worker is joined here, then its budget slot returned
  if (const auto& what = panic.what()) {
    parallel_detail::note_panic(*what);
    return fail(std::string(kThreadPanickedText));
  }
  std::vector<R> out;
  out.reserve(items.size());
  for (std::optional<R>& result : results) out.push_back(std::move(*result));
  return out;
}

// Up to processor_count() threads.
template <class Item, class Fn>
Result<std::vector<std::invoke_result_t<Fn&, Item&>>> parallel_map(std::span<Item> items, Fn fn) {
  return parallel_map(items, 0, std::move(fn));
}

namespace parallel_detail {

// What the threads of one in-order call share, under `mutex`.
template <class R>
struct InOrderState {
  std::mutex mutex;
  std::condition_variable changed;  // an item made or taken, or the call ends
  std::size_t claimed = 0;          // items started
  std::size_t taken = 0;            // items handed on
  std::size_t ahead = 1;            // items started and not yet handed on, at most
  bool ended = false;               // no item starts any more
  bool taking = false;              // a thread is handing results on
  std::exception_ptr take_threw;    // what `take` threw, for the caller
  std::vector<std::pair<std::size_t, R>> made;  // made, not yet handed on
};

// Ends the call (no item starts after it) and wakes every waiting worker:
// run before the workers are joined, however the caller's loop was left.
template <class R>
class EndInOrder {
 public:
  explicit EndInOrder(InOrderState<R>& state) : state_(state) {}
  ~EndInOrder() {
    {
      std::lock_guard lock(state_.mutex);
      state_.ended = true;
    }
    state_.changed.notify_all();
  }
  EndInOrder(const EndInOrder&) = delete;
  EndInOrder& operator=(const EndInOrder&) = delete;

 private:
  InOrderState<R>& state_;
};

}  // namespace parallel_detail

// parallel_map whose results are handed on as they are made: `take(R&&)` is
// called for each item in item order, as soon as that item's result and every
// one before it are made, one call at a time, on whichever thread of the call
// (the caller or a worker, under the caller's token) made the last of them;
// it returns whether to go on. Facts, beside parallel_map's 1-4:
//  1. At most `ahead` items (at least 1; 0 means twice the threads the call
//     runs on) are started and not yet handed on at any time, the one being
//     handed on included, so what the results hold at once is bounded by
//     `ahead` of them, never by the items.
//  2. `take` returning false ends the call: no item starts after it; those
//     under way finish on their threads and their results are dropped.
//  3. An exception from `fn` ends the call the same way once it is caught
//     (nothing after it is taken) and fails it with "a scoped thread
//     panicked" when every thread has ended; one from `take` ends it too and
//     is thrown again on the caller once every thread has been joined.
//  4. Workers with nothing to start sleep until an item is handed on.
template <class Item, class Fn, class Take>
Result<void> parallel_map_in_order(std::span<Item> items, std::size_t max_workers, std::size_t ahead, Fn fn,
                                   Take take) {
  using R = std::invoke_result_t<Fn&, Item&>;
  const std::size_t cap = max_workers == 0 ? processor_count() : max_workers;
  const std::size_t participants = std::max<std::size_t>(1, std::min(cap, items.size()));

  parallel_detail::InOrderState<R> state;
  state.ahead = ahead == 0 ? 2 * participants : ahead;
  parallel_detail::PanicSlot panic;
  const std::optional<CancelToken> token = current_cancel_token();
  // Hands on the results made in order, unless another thread is at it.
  // Called and returns with the lock held.
  const auto hand_on = [&](std::unique_lock<std::mutex>& lock) {
    if (state.taking) return;
    state.taking = true;
    while (!state.ended) {
      const auto next = std::find_if(state.made.begin(), state.made.end(),
                                     [&](const auto& one) { return one.first == state.taken; });
      if (next == state.made.end()) break;
      std::optional<R> result(std::move(next->second));
      state.made.erase(next);
      lock.unlock();
      bool more = false;
      try {
        more = run_with_token(token, [&] { return take(std::move(*result)); });
      } catch (...) {
        lock.lock();
        state.take_threw = std::current_exception();
        state.ended = true;
        break;
      }
      result.reset();
      lock.lock();
      ++state.taken;  // the result counted against the bound until here
      if (!more) state.ended = true;
      state.changed.notify_all();  // room for one more item
    }
    state.taking = false;
    state.changed.notify_all();
  };
  // Starts the next item when one may start, then hands on what it can;
  // false when no item may start now. Called and returns with the lock held.
  const auto run_one = [&](std::unique_lock<std::mutex>& lock) {
    if (state.ended || state.claimed >= items.size() || state.claimed >= state.taken + state.ahead) return false;
    const std::size_t i = state.claimed++;
    lock.unlock();
    try {
      R result = run_with_token(token, [&] { return fn(items[i]); });
      lock.lock();
      state.made.emplace_back(i, std::move(result));
    } catch (...) {
      panic.keep(std::current_exception());
      if (!lock.owns_lock()) lock.lock();
      state.ended = true;
    }
    hand_on(lock);
    return true;
  };
  const auto work = [&] {
    std::unique_lock lock(state.mutex);
    for (;;) {
      if (run_one(lock)) continue;
      if (state.ended || state.claimed >= items.size()) return;
      // Every item under way ends, so a hand-on or the end comes.
      state.changed.wait(lock);
    }
  };
  {
    parallel_detail::WorkerGrant grant(participants < 2 ? 0 : participants - 1);
    std::vector<std::jthread> threads;
    try {
      threads.reserve(grant.count());
    } catch (...) {
      // No room for the handles: the caller does all the work.
    }
    // Declared after the threads, so it ends the call before they are joined.
    const parallel_detail::EndInOrder<R> end(state);
    for (std::size_t w = 0; w < grant.count() && threads.size() < threads.capacity(); ++w) {
      try {
        threads.emplace_back(work);
      } catch (const std::exception& e) {
        parallel_detail::note_spawn_failure(e);
        break;
      }
    }
    // The caller works too, and hands on what the workers made while no
    // worker does.
    std::unique_lock lock(state.mutex);
    while (state.taken < items.size() && !state.ended) {
      if (run_one(lock)) continue;
      hand_on(lock);
      if (state.taken >= items.size() || state.ended) break;
      state.changed.wait(lock);
    }
    state.ended = true;
    // A hand-on under way on a worker ends before the workers are joined.
    state.changed.wait(lock, [&] { return !state.taking; });
  }  // every started worker is joined here, then its budget slot returned
  if (state.take_threw) std::rethrow_exception(state.take_threw);
  if (const auto& what = panic.what()) {
    parallel_detail::note_panic(*what);
    return fail(std::string(kThreadPanickedText));
  }
  return {};
}

// Where a side task runs.
enum class SideWorker : std::uint8_t {
  // On one worker from the process-wide budget, since the caller works
  // beside it; with none to spare, in result(), on the caller's thread.
  spare,
  // On a thread of its own outside the budget: the caller only waits for it
  // (forwarding progress), so the task takes the caller's place.
  own,
  // In result(), on the caller's thread, whatever the budget has spare: work
  // too small for a thread, still caught and ended as a task's.
  here,
};

// One task beside the caller's own work (a nest's second search, say). Facts:
//  1. The task runs under a token of its own, a child of the caller's current
//     token: the caller's cancel reaches it without anyone watching, and
//     abandon() stops it alone.
//  2. A thread that cannot start, or no spare worker, runs the task in
//     result() on the caller's thread instead (unless start_if_spare found a
//     worker before), so the outcome never depends on how many processors
//     were free (only on when the task ran).
//  3. An exception from the task is caught at its boundary and logged; the
//     result is then the `panicked` value given at the start.
//  4. The thread, if any, is joined by result(), abandon() or the destructor,
//     whichever comes first, before the budget's worker goes back.
template <class R>
class SideTask {
 public:
  template <class Fn>
  SideTask(Fn fn, R panicked, SideWorker worker = SideWorker::spare)
      : token_(CancelToken::child_of(current_cancel_token())),
        fn_(std::move(fn)),
        result_(std::move(panicked)),
        spare_(worker == SideWorker::spare) {
    if (worker == SideWorker::here) return;
    if (spare_) {
      grant_.emplace(1);
      if (grant_->count() == 0) return;
    }
    start_thread();
  }
  ~SideTask() { abandon(); }
  SideTask(const SideTask&) = delete;
  SideTask& operator=(const SideTask&) = delete;

  // Else it runs in result().
  bool on_worker() const { return on_worker_; }

  // A spare-worker task that found none spare and has not run yet starts on
  // a worker now where the budget has one (work that held the budget when
  // the task was made may have ended since); whether it runs on a worker.
  // The caller's thread only, as result().
  bool start_if_spare() {
    if (on_worker_ || !pending_here_ || !spare_) return on_worker_;
    grant_.emplace(1);
    if (grant_->count() == 0) return false;
    start_thread();
    if (!on_worker_) grant_.reset();  // refused a thread: the worker goes back
    return on_worker_;
  }

  // Waits for its thread, or runs it here. Once only.
  R result() {
    run_here_if_pending();
    if (thread_.joinable()) thread_.join();  // the wait: the task ends by its own token
    return std::move(result_);
  }

  // Calls `tick` on this thread every `every` while the task runs and once
  // after (a caller forwarding the task's progress).
  template <class Tick>
  R result(std::chrono::milliseconds every, Tick&& tick) {
    if (run_here_if_pending()) {
      tick();
    } else if (thread_.joinable()) {
      for (bool done = false; !done;) {
        {
          std::unique_lock lock(mutex_);
          done = ended_.wait_for(lock, every, [this] { return finished_; });
        }
        tick();
      }
      thread_.join();
    }
    return std::move(result_);
  }

  // Stops the task (one not yet run never runs) and waits for its thread;
  // its result is dropped.
  void abandon() {
    pending_here_ = false;
    token_.cancel();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    try {
      result_ = run_with_token(&token_, fn_);
    } catch (...) {
      parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
  }
  // On a thread of its own; where the system refuses one, the task stays to
  // run in result().
  void start_thread() {
    try {
      thread_ = std::thread([this] {
        run();
        {
          std::lock_guard lock(mutex_);
          finished_ = true;
        }
        ended_.notify_all();
      });
      pending_here_ = false;
      on_worker_ = true;
    } catch (const std::exception& e) {
      parallel_detail::note_spawn_failure(e);
    }
  }
  bool run_here_if_pending() {
    if (!pending_here_) return false;
    pending_here_ = false;
    run();
    return true;
  }

  CancelToken token_;
  std::function<R()> fn_;
  R result_;  // written by the task's thread before `finished_`, read after the join
  bool pending_here_ = true;  // the task is still to run on the caller's thread
  bool on_worker_ = false;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool finished_ = false;  // guarded by mutex_
  const bool spare_;  // its worker comes from the budget
  std::optional<parallel_detail::WorkerGrant> grant_;  // released after the thread below is joined
  std::thread thread_;
};

}  // namespace kolvo
