// The one worker loop of the program: parallel_map applies a function to every
// item of a list on scoped worker threads and returns the results in item
// order, whatever order the workers finished in. Offsetting, the nest's
// searches and the order fills all run their parallel work through it.
//
// Facts that always hold:
//  1. Every thread a call starts has been joined when the call returns; there
//     is no pool and nothing outlives a call.
//  2. The calling thread works beside its workers, so a call makes progress
//     even when it gets no worker at all.
//  3. Worker threads come from one process-wide budget of processor_count() - 1
//     running workers, shared by every call on every thread: nested calls and
//     calls from several threads never start more threads than the machine
//     runs at once. A call that finds the budget spent runs on its caller.
//  4. Each item is handed to exactly one thread (an atomic counter), and every
//     worker carries the caller's cancellation token. The map itself never
//     stops early: a function that sees the token cancelled reports that in
//     its own result.
//  5. No exception leaves a thread: one escaping the function is caught at the
//     task boundary, the other threads finish their items, and the call fails
//     with "a scoped thread panicked" once all have ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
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

// The text of the failure a call ends with when its function threw.
inline constexpr std::string_view kThreadPanickedText = "a scoped thread panicked";

// The processor count parallel work is sized by: the override when one is set,
// otherwise the system's count (0 counting as 1).
unsigned processor_count();
// Tests and benchmarks: a fixed count in place of the system's (0 counting as
// 1); none restores the system's.
void set_processor_count_override(std::optional<unsigned> count);

namespace parallel_detail {

// Takes up to `wanted` workers from the process-wide budget; returns how many
// were granted (possibly none). Each granted worker goes back through
// release_workers once its thread has been joined.
std::size_t acquire_workers(std::size_t wanted);
void release_workers(std::size_t count);
// Logs a thread the system refused to start; the call carries on with fewer.
void note_spawn_failure(const std::exception& e);
void note_panic(const std::string& what);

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
    std::string what = "unknown exception";
    try {
      std::rethrow_exception(std::move(e));
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
    }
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

// Applies `fn` to every item on at most `max_workers` threads in all (the
// caller counts as one; 0 means processor_count()), and returns the results in
// item order. `fn` is called as fn(Item&) from several threads at once and must
// be safe to; R is its result type, moved once into the returned list.
// Fails only when `fn` threw (see fact 5); a result that is itself a failure
// is returned like any other.
template <class Item, class Fn>
Result<std::vector<std::invoke_result_t<Fn&, Item&>>> parallel_map(std::span<Item> items, std::size_t max_workers,
                                                                   Fn fn) {
  using R = std::invoke_result_t<Fn&, Item&>;
  const std::size_t cap = max_workers == 0 ? processor_count() : max_workers;
  const std::size_t participants = std::min(cap, items.size());

  std::atomic<std::size_t> next{0};
  WorkResults<R> results;
  parallel_detail::PanicSlot panic;
  const std::optional<CancelToken> token = current_cancel_token();
  auto drain = [&] {
    try {
      drain_work_items(next, items, fn, results, token);
    } catch (...) {
      panic.keep(std::current_exception());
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
  for (auto& [index, result] : results.take_sorted()) out.push_back(std::move(result));
  return out;
}

// As above with up to processor_count() threads.
template <class Item, class Fn>
Result<std::vector<std::invoke_result_t<Fn&, Item&>>> parallel_map(std::span<Item> items, Fn fn) {
  return parallel_map(items, 0, std::move(fn));
}

}  // namespace kolvo
