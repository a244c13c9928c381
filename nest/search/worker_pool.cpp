#include "nest/search/worker_pool.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>


namespace kolvo::nest {

namespace {

thread_local PlacementCrew* installed_crew = nullptr;
thread_local bool nest_alone = false;

}  // namespace

unsigned nest_processor_count() { return nest_alone ? 1u : processor_count(); }

std::optional<unsigned> set_nest_processor_count_override(std::optional<unsigned> count) {
  return set_processor_count_override(count);
}

ScopedNestAlone::ScopedNestAlone() : before_(std::exchange(nest_alone, true)) {}

ScopedNestAlone::~ScopedNestAlone() { nest_alone = before_; }


PlacementCrew::PlacementCrew(std::size_t wanted) : owner_(std::this_thread::get_id()), wanted_(wanted) {}

std::size_t PlacementCrew::workers() {
  if (std::this_thread::get_id() != owner_) return 0;
  start();
  return threads_.size();
}

void PlacementCrew::start() {
  if (started_) return top_up();
  started_ = true;
  // Workers let go before are joined first: they may still be leaving.
  join_workers();
  {
    std::lock_guard lock(mutex_);
    stop_ = false;
  }
  grant_.emplace(wanted_);
  try {
    threads_.reserve(grant_->count());
  } catch (...) {
    refused_ = true;
    return;  // no room for the handles: the caller does all the work
  }
  for (std::size_t w = 0; w < grant_->count(); ++w) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::exception& e) {
      parallel_detail::note_spawn_failure(e);
      refused_ = true;
      break;
    }
  }
}

void PlacementCrew::top_up() {
  // A crew the system refused a thread asks for no more.
  if (refused_ || threads_.size() >= wanted_ || !grant_) return;
  const std::size_t more = parallel_detail::acquire_workers(wanted_ - threads_.size());
  if (more == 0) return;
  std::size_t started = 0;
  try {
    threads_.reserve(threads_.size() + more);
    for (; started < more; ++started) threads_.emplace_back([this] { work(); });
  } catch (const std::exception& e) {
    parallel_detail::note_spawn_failure(e);
    refused_ = true;
  }
  parallel_detail::release_workers(more - started);
  topped_up_ += started;
}

void PlacementCrew::release() {
  if (std::this_thread::get_id() != owner_ || !started_) return;
  let_go();
  join_workers();
}

PlacementCrew::~PlacementCrew() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  join_workers();
}

void PlacementCrew::join_workers() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  parallel_detail::release_workers(std::exchange(topped_up_, 0));
  grant_.reset();  // the budget's workers go back after the joins
}

void PlacementCrew::let_go() {
  if (std::this_thread::get_id() != owner_ || !started_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  started_ = false;
}

void PlacementCrew::drain(const std::function<void(std::size_t)>& item, std::size_t n) {
  for (;;) {
    const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= n) return;
    try {
      item(i);
    } catch (...) {
      if (!threw_.exchange(true)) parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
  }
}

void PlacementCrew::work() {
  std::uint64_t seen = 0;
  for (;;) {
    // Asleep until the next job or the stop: a watch for the next placement
    // would catch it a few microseconds sooner, at the cost of a processor
    // each worker spins on, which grows with the processors and not the work.
    const std::function<void(std::size_t)>* item = nullptr;
    std::size_t n = 0;
    std::optional<CancelToken> token;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      const bool closed = !open_;
      seen = generation_;
      if (closed) continue;  // ended before this worker came: wait for the next
      inside_.fetch_add(1, std::memory_order_relaxed);
      item = item_;
      n = count_;
      token = token_;
    }
    run_with_token(token, [&] { drain(*item, n); });
    // The last one out wakes the caller, should it have gone to sleep.
    if (inside_.fetch_sub(1, std::memory_order_acq_rel) == 1) inside_.notify_all();
  }
}

bool PlacementCrew::run(std::size_t n, const std::function<void(std::size_t)>& item) {
  const bool owner = std::this_thread::get_id() == owner_;
  if (owner && n >= 2) start();
  // Alone, touching none of the crew's state: another thread's run may be
  // under way.
  if (!owner || n < 2 || threads_.empty()) return run_here(n, item);
  threw_.store(false);
  next_.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    item_ = &item;
    count_ = n;
    token_ = current_cancel_token();
    open_ = true;
    ++generation_;
  }
  // Only as many as there are items beside the caller's own are woken.
  for (std::size_t w = 0; w + 1 < n && w < threads_.size(); ++w) wake_.notify_one();
  drain(item, n);
  {
    // No worker joins the job from here on; the ones inside finish the items
    // they claimed.
    std::lock_guard lock(mutex_);
    open_ = false;
    item_ = nullptr;  // the workers inside took their copies when they joined
    token_.reset();
  }
  // Asleep until the last worker inside leaves (the items they claimed).
  for (std::size_t left = inside_.load(std::memory_order_acquire); left != 0;
       left = inside_.load(std::memory_order_acquire))
    inside_.wait(left, std::memory_order_acquire);
  return !threw_.load();
}

bool PlacementCrew::run_here(std::size_t n, const std::function<void(std::size_t)>& item) {
  bool threw = false;
  for (std::size_t i = 0; i < n; ++i) {
    try {
      item(i);
    } catch (...) {
      if (!threw) parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
      threw = true;
    }
  }
  return !threw;
}

bool PlacementCrew::shares() const {
  return std::this_thread::get_id() == owner_ && item_time_ >= kShareFrom;
}

bool PlacementCrew::run_shared(std::size_t n, const std::function<void(std::size_t)>& item) {
  if (std::this_thread::get_id() != owner_ || n < 2) return run(n, item);
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> spent{0};
  std::atomic<Clock::rep> longest{0};
  const std::function<void(std::size_t)> timed = [&](std::size_t i) {
    // Counted however the item ends.
    struct Count {
      std::atomic<Clock::rep>& spent;
      std::atomic<Clock::rep>& longest;
      Clock::time_point start;
      ~Count() {
        const Clock::rep took = (Clock::now() - start).count();
        spent.fetch_add(took, std::memory_order_relaxed);
        Clock::rep seen = longest.load(std::memory_order_relaxed);
        while (took > seen && !longest.compare_exchange_weak(seen, took, std::memory_order_relaxed)) {
        }
      }
    } count{spent, longest, Clock::now()};
    item(i);
  };
  const bool ran = shares() ? run(n, timed) : run_here(n, timed);
  // The run's longest item is left out: on a busy machine the system pauses
  // a thread for milliseconds now and then, and one paused item would hand
  // the next runs of twenty-microsecond items on, at a wake apiece.
  const Clock::rep others = spent.load(std::memory_order_relaxed) - longest.load(std::memory_order_relaxed);
  const auto average = std::chrono::duration_cast<std::chrono::nanoseconds>(
      Clock::duration(others / static_cast<Clock::rep>(n - 1)));
  item_time_ = (3 * item_time_ + average) / 4;
  return ran;
}

std::size_t placement_crew_wanted(const std::vector<NestPart>& parts) {
  const unsigned processors = nest_processor_count();
  const bool quarter_turns = std::any_of(parts.begin(), parts.end(), [](const NestPart& p) { return p.may_quarter_turn; });
  return std::min(quarter_turns ? 3u : 1u, processors >= 3 ? processors - 2 : 0u);
}

PlacementCrew* installed_placement_crew() { return installed_crew; }

ScopedPlacementCrew::ScopedPlacementCrew(std::size_t wanted) : crew_(wanted), before_(installed_crew) {
  installed_crew = &crew_;
}

ScopedPlacementCrew::~ScopedPlacementCrew() { installed_crew = before_; }

}  // namespace kolvo::nest
