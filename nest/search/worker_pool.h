// The worker threads of one placement search: each item of a list is handed to
// exactly one of `workers` threads started for the call (or run on the calling
// thread when fewer than two are asked for), every worker carries the caller's
// cancellation token, and the results come back in item order whatever the
// order in which the workers finished.
//
// A worker whose function throws stops; the exception is kept and thrown on
// the calling thread once every started worker has been joined. A thread that
// cannot be started is handled the same way (its system_error is thrown after
// the join), so no exception ever escapes a thread and ends the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/cancellation.h"

namespace kolvo::nest {

// The processor count the nest sizes its pools by: the override when one is
// set, otherwise the system's count (0 counting as 1).
unsigned nest_processor_count();
// Tests and benchmarks: a fixed count in place of the system's; none restores it.
void set_nest_processor_count_override(std::optional<unsigned> count);

template <class Item, class Fn>
std::vector<std::invoke_result_t<Fn&, Item&>> run_work_items(std::span<Item> items, std::size_t workers, Fn fn) {
  using R = std::invoke_result_t<Fn&, Item&>;
  std::vector<R> out;
  out.reserve(items.size());
  if (workers < 2) {
    for (Item& item : items) out.push_back(fn(item));
    return out;
  }
  const std::optional<CancelToken> token = current_cancel_token();
  std::atomic<std::size_t> next{0};
  WorkResults<R> results;
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto keep_failure = [&](std::exception_ptr e) {
    std::lock_guard lock(failure_mutex);
    if (!failure) failure = std::move(e);
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
      try {
        threads.emplace_back([&] {
          try {
            drain_work_items(next, items, fn, results, token);
          } catch (...) {
            keep_failure(std::current_exception());
          }
        });
      } catch (...) {
        keep_failure(std::current_exception());
        break;
      }
    }
    // A thread that could not start leaves its items to the started workers;
    // with none started, nothing runs and the failure is thrown below.
  }  // every started worker is joined here
  if (failure) std::rethrow_exception(failure);
  for (auto& [index, result] : results.take_sorted()) out.push_back(std::move(result));
  return out;
}

}  // namespace kolvo::nest
