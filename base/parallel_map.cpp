#include "base/parallel_map.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

#include "base/log.h"

namespace kolvo {
namespace {

std::atomic<unsigned> processor_override{0};  // 0: none
// Worker threads running for parallel_map calls, across the process.
std::atomic<std::size_t> workers_running{0};

// The processors this process may run on: a process pinned to a few of the
// machine's (taskset, a container's cpuset) that sized its work by all of
// them would run more threads than processors, and every wait for a worker
// would then wait for a time slice.
unsigned system_processor_count() {
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int n = CPU_COUNT(&allowed);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace

unsigned processor_count() {
  const unsigned forced = processor_override.load(std::memory_order_relaxed);
  if (forced != 0) return forced;
  return system_processor_count();
}

std::optional<unsigned> set_processor_count_override(std::optional<unsigned> count) {
  const unsigned before = processor_override.exchange(count ? std::max(1u, *count) : 0, std::memory_order_relaxed);
  return before == 0 ? std::nullopt : std::optional<unsigned>(before);
}

namespace parallel_detail {

std::size_t acquire_workers(std::size_t wanted) {
  if (wanted == 0) return 0;
  // The callers run beside their workers, so the machine's processors less
  // one are left for workers.
  const std::size_t budget = processor_count() - 1;
  std::size_t running = workers_running.load();
  for (;;) {
    const std::size_t free = running < budget ? budget - running : 0;
    const std::size_t granted = std::min(wanted, free);
    if (granted == 0) return 0;
    if (workers_running.compare_exchange_weak(running, running + granted)) return granted;
  }
}

void release_workers(std::size_t count) {
  if (count != 0) workers_running.fetch_sub(count);
}

void note_spawn_failure(const std::exception& e) {
  log::warn("kolvo::parallel", std::string("could not start a worker thread: ") + e.what());
}

std::string panic_what(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
  }
  return "unknown exception";
}

void note_panic(const std::string& what) {
  log::error("kolvo::parallel", std::string(kThreadPanickedText) + ": " + what);
}

}  // namespace parallel_detail
}  // namespace kolvo
