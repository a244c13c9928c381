#include "base/parallel_map.h"

#include <algorithm>
#include <cmath>

#if defined(__linux__)
#include <sched.h>
#endif

#include "base/log.h"

namespace kolvo {
namespace {

std::atomic<unsigned> processor_override{0};  // 0: none
// Workers of the budget in use, across the process.
std::atomic<std::size_t> workers_running{0};
std::atomic<ShareClock> share_clock_override{nullptr};
std::atomic<std::uint64_t> helpers_started{0};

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

// Nanoseconds on the share clock.
std::int64_t share_now() {
  const ShareClock clock = share_clock_override.load(std::memory_order_relaxed);
  const std::chrono::steady_clock::time_point now = clock != nullptr ? clock() : std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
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

std::uint64_t helper_threads_started() { return helpers_started.load(std::memory_order_relaxed); }

ShareClock set_share_clock_override(ShareClock clock) {
  return share_clock_override.exchange(clock, std::memory_order_relaxed);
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

bool HelperThread::start(std::function<void()> body) {
  body_ = std::move(body);
  try {
    thread_ = std::thread([this] {
      int expected = offered;
      if (!state_.compare_exchange_strong(expected, begun)) return;  // taken back
      try {
        body_();
      } catch (...) {
        note_panic(panic_what(std::current_exception()));
      }
    });
  } catch (const std::exception& e) {
    note_spawn_failure(e);
    return false;
  }
  helpers_started.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool HelperThread::take_back() {
  if (!thread_.joinable()) return false;
  int expected = offered;
  return state_.compare_exchange_strong(expected, taken_back);
}

void HelperThread::wait() {
  if (thread_.joinable()) thread_.join();
}

namespace {

// One call of share_items: the items, who works on them, and what they took.
// Seat 0 is the caller's, seat k the k-th helper's.
class Share {
 public:
  Share(std::size_t count, std::size_t most_helpers, const std::optional<CancelToken>& token, ItemRun& run)
      : count_(count),
        most_helpers_(most_helpers),
        token_(token),
        run_(run),
        started_(std::make_unique<std::atomic<std::int64_t>[]>(most_helpers + 1)),
        helpers_(std::make_unique<HelperThread[]>(most_helpers)) {
    for (std::size_t seat = 0; seat <= most_helpers; ++seat) started_[seat].store(0, std::memory_order_relaxed);
  }

  // On the caller: its items, then the wait for its helpers.
  void run_here() {
    work(0);
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    looking_.notify_all();
    // A helper not begun never runs; one begun is left its items. Each is
    // joined before its budget's worker goes back.
    const std::size_t helpers = seated_.load(std::memory_order_relaxed) - 1;
    for (std::size_t k = 0; k < helpers; ++k) {
      helpers_[k].take_back();
      helpers_[k].wait();
    }
    release_workers(granted_);
  }

 private:
  static constexpr std::int64_t kWorthNs = std::chrono::nanoseconds(kShareWorkFrom).count();

  void work(std::size_t seat) {
    if (seat != 0 && !look_before_taking()) return;
    for (bool first = seat == 0;; first = false) {
      const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) return;
      // Measured only while the call may still ask for a helper.
      const bool deciding = !settled_.load(std::memory_order_relaxed);
      std::int64_t began = 0;
      if (deciding) {
        began = share_now();
        started_[seat].store(began, std::memory_order_relaxed);
        if (first) {
          if (count_ >= 2) ask_helpers(2);
        } else {
          consider_helpers(began);
        }
      }
      const bool go_on = run_.run(i);
      if (deciding) {
        started_[seat].store(0, std::memory_order_relaxed);
        spent_.fetch_add(std::max<std::int64_t>(share_now() - began, 0), std::memory_order_relaxed);
        // The first end is what a looking helper waits for.
        if (ended_.fetch_add(1) == 0 && looking_count_.load() > 0) {
          std::lock_guard lock(mutex_);
          looking_.notify_all();
        }
      }
      if (!go_on) return;
    }
  }

  // A helper's look at the call before its first item: while nothing tells
  // whether the items are long or short (none has ended and those under way
  // are young), it sleeps until those under way would have run long enough
  // to ask for one more helper, the call ends, or an item ends. False when
  // nothing is left.
  bool look_before_taking() {
    for (;;) {
      const std::size_t claimed = std::min(next_.load(std::memory_order_relaxed), count_);
      if (claimed >= count_) return false;
      const std::int64_t now = share_now();
      if (ended_.load(std::memory_order_relaxed) > 0 || settled_.load(std::memory_order_relaxed)) {
        consider_helpers(now);
        return true;
      }
      const std::size_t left = count_ - claimed;
      const std::size_t seated = seated_.load(std::memory_order_relaxed);
      const std::int64_t running = longest_running(now, seated);
      if (const std::size_t paid = threads_paid(running, left, seated); paid > seated) {
        ask_helpers(paid);
        return true;
      }
      // This helper takes one of the items left: another is wanted only for the rest.
      if (left < 2) return true;
      const std::int64_t needed = worth_from(left - 1, seated);
      std::unique_lock lock(mutex_);
      if (closed_) return false;
      looking_count_.fetch_add(1);
      if (ended_.load() > 0) {
        looking_count_.fetch_sub(1);
        continue;
      }
      looking_.wait_for(lock, std::chrono::nanoseconds(std::max<std::int64_t>(needed - running, 1000)));
      looking_count_.fetch_sub(1);
    }
  }

  // At a claim, with the items so far or those under way as the measure.
  void consider_helpers(std::int64_t now) {
    if (settled_.load(std::memory_order_relaxed)) return;
    const std::size_t claimed = std::min(next_.load(std::memory_order_relaxed), count_);
    const std::size_t left = count_ - claimed;
    if (left == 0) return;
    const std::size_t seated = seated_.load(std::memory_order_relaxed);
    const std::uint64_t ended = ended_.load(std::memory_order_relaxed);
    const std::int64_t item = ended > 0 ? spent_.load(std::memory_order_relaxed) / static_cast<std::int64_t>(ended)
                                        : longest_running(now, seated);
    const std::size_t paid = threads_paid(item, left, seated);
    if (paid > seated) ask_helpers(paid);
  }

  // The threads in all that the work gives kShareWorkFrom each: those at an
  // item now, and for the `left` items not yet taken, one per item where an
  // item is worth a thread, else as many as share them so.
  std::size_t threads_paid(std::int64_t item, std::size_t left, std::size_t seated) const {
    std::size_t busy = 0;
    for (std::size_t seat = 0; seat < seated && seat <= most_helpers_; ++seat)
      if (started_[seat].load(std::memory_order_relaxed) != 0) ++busy;
    const std::size_t more = item >= kWorthNs ? left
                                              : static_cast<std::size_t>(static_cast<double>(item) *
                                                                         static_cast<double>(left) / kWorthNs);
    return busy + more;
  }

  // The time an item must take for `left` items to give each of `seated`
  // threads and one more helper kShareWorkFrom: one item each at most, as
  // items do not split. At least a nanosecond: items that take no time never
  // ask, however many.
  static std::int64_t worth_from(std::size_t left, std::size_t seated) {
    const std::size_t threads = seated + 1;
    if (left <= threads) return kWorthNs;
    const double each = static_cast<double>(kWorthNs) * static_cast<double>(threads) / static_cast<double>(left);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(each)));
  }

  std::int64_t longest_running(std::int64_t now, std::size_t seated) const {
    std::int64_t longest = 0;
    for (std::size_t seat = 0; seat < seated && seat <= most_helpers_; ++seat) {
      const std::int64_t began = started_[seat].load(std::memory_order_relaxed);
      if (began != 0) longest = std::max(longest, now - began);
    }
    return longest;
  }

  // Helpers until the call has `threads` in all (the caller one of them), as
  // the budget and the system give them. A thread asking now is starting
  // helpers already: this one asks none.
  void ask_helpers(std::size_t threads) {
    if (settled_.load(std::memory_order_relaxed)) return;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;
    for (std::size_t seat = seated_.load(std::memory_order_relaxed); seat < threads; ++seat) {
      if (closed_ || seat > most_helpers_) return;
      if (acquire_workers(1) == 0) return;  // spent elsewhere: asked again at a later claim
      if (!helpers_[seat - 1].start([this, seat] { run_with_token(token_, [&] { work(seat); }); })) {
        release_workers(1);
        settled_.store(true, std::memory_order_relaxed);  // logged; the call asks no more
        return;
      }
      ++granted_;
      seated_.store(seat + 1, std::memory_order_relaxed);
      if (seat + 1 > most_helpers_) settled_.store(true, std::memory_order_relaxed);
    }
  }

  const std::size_t count_;
  const std::size_t most_helpers_;
  const std::optional<CancelToken>& token_;
  ItemRun& run_;
  std::atomic<std::size_t> next_{0};           // items claimed
  std::atomic<std::uint64_t> ended_{0};        // items measured and ended
  std::atomic<std::int64_t> spent_{0};         // their time in all, ns
  std::atomic<std::size_t> seated_{1};         // the caller and the helpers started
  std::atomic<bool> settled_{false};           // no helper is asked for any more
  std::unique_ptr<std::atomic<std::int64_t>[]> started_;  // by seat: its item's start, 0 between items
  std::mutex mutex_;
  std::condition_variable looking_;            // helpers looking before their first item
  std::atomic<std::size_t> looking_count_{0};  // how many: changed under mutex_
  bool closed_ = false;                        // guarded by mutex_: no helper is asked for
  std::size_t granted_ = 0;                    // guarded: the budget's workers held for helpers
  std::unique_ptr<HelperThread[]> helpers_;    // by seat - 1; joined before the rest goes
};

}  // namespace

void share_items(std::size_t count, std::size_t most_threads, const std::optional<CancelToken>& token, ItemRun& run) {
  const std::size_t participants = std::min(most_threads, count);
  if (participants < 2) {
    for (std::size_t i = 0; i < count; ++i)
      if (!run.run(i)) return;
    return;
  }
  std::optional<Share> share;
  try {
    share.emplace(count, participants - 1, token, run);
  } catch (...) {
    // No room for the call's record: the caller runs every item.
    for (std::size_t i = 0; i < count; ++i)
      if (!run.run(i)) return;
    return;
  }
  share->run_here();
}

}  // namespace parallel_detail
}  // namespace kolvo
