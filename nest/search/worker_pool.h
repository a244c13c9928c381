// The nest's share of the program's one worker loop (base/parallel_map): the
// processor count and its override are the program's own, so one override
// fixes the nest, the offsets and the worker budget.
//
// And the placement crew: a placement's orientations are searched side by
// side, a few hundred microseconds each, thousands of times a nest; threads
// started per placement cost more than they gain on a loaded machine, so a
// pass may keep a few workers waiting. Facts:
//  1. A crew's workers come from the process-wide budget (at start, or at a
//     later run as the budget frees them; given back once joined) and are
//     joined when the crew's scope ends: nothing outlives it.
//  2. The calling thread claims items too, so a worker not yet awake only
//     means the caller does more; a crew of no workers runs all on the caller.
//  3. Each item goes to exactly one thread, under the caller's cancellation
//     token; results are by item, so the answer never depends on which thread
//     ran what, nor on how many workers the crew got.
//  4. An exception from an item is caught there and reported as the run's
//     failure once every item has ended.
//  5. A crew serves the thread that installed it; run() from any other thread
//     runs the items on that thread alone.
//  6. A worker between jobs, and the caller waiting for its workers' items to
//     end, sleep: none spins, so idle processors cost nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/nest_engine.h"
#include "nest/records.h"

namespace kolvo::nest {

// For its scope, the nest on this thread counts one processor (no worker
// started, passes beside it run here one by one): for a nest of a millisecond
// or two, which threads would only cost. Other threads keep their count;
// scopes nest.
class ScopedNestAlone {
 public:
  ScopedNestAlone();
  ~ScopedNestAlone();
  ScopedNestAlone(const ScopedNestAlone&) = delete;
  ScopedNestAlone& operator=(const ScopedNestAlone&) = delete;

 private:
  bool before_;
};

class PlacementCrew {
 public:
  // Up to `wanted` workers, as many as the budget grants, started when the
  // installing thread first asks (workers() or a run of two items or more), so
  // a pass answered from memory starts none; a crew granted fewer asks again at
  // each such call, growing by what the budget freed since.
  explicit PlacementCrew(std::size_t wanted);
  ~PlacementCrew();  // stops and joins every worker
  PlacementCrew(const PlacementCrew&) = delete;
  PlacementCrew& operator=(const PlacementCrew&) = delete;

  // Started now if they were not (none from another thread than the installer).
  std::size_t workers();

  // Returns once every item(i), i < n, has ended: false when one threw (fact 4).
  bool run(std::size_t n, const std::function<void(std::size_t)>& item);

  // run() where the items are worth handing on, else every item on this
  // thread in turn; false when one threw, as run(). A hand-on costs a wake,
  // a sleep and the item's data moved to another core's cache, which an item
  // of a few tens of microseconds (most placements) does not pay back: the
  // items go to the workers only while the last runs' items averaged
  // kShareFrom or more, timed where they ran, each run's longest left out.
  // Starts on this thread.
  bool run_shared(std::size_t n, const std::function<void(std::size_t)>& item);
  // Whether run_shared hands items on now (the installer's thread only).
  bool shares() const;

  // On the installing thread, between runs: tells the workers to end without
  // waiting, so their ends overlap the caller's other waits. A later run starts
  // new ones once these are joined; the last are joined when the crew ends.
  void let_go();
  // let_go, waiting for the workers to end so the budget has them back at once:
  // for the passes beside this one while the caller only waits for them.
  void release();

 private:
  void start();  // on the owner's thread, again after let_go
  // Started short of `wanted_`: takes the workers the budget has freed since.
  void top_up();
  void join_workers();  // the owner's thread, workers told to stop
  void work();
  // Every item on the calling thread in turn, as run() alone.
  static bool run_here(std::size_t n, const std::function<void(std::size_t)>& item);
  // Claims and runs items of the current job until none is left.
  void drain(const std::function<void(std::size_t)>& item, std::size_t n);

  std::mutex mutex_;
  std::condition_variable wake_;   // workers: a new job, or stop
  std::uint64_t generation_ = 0;   // guarded by mutex_; one per job
  bool open_ = false;              // guarded: workers may still join the job
  bool stop_ = false;              // guarded
  std::atomic<std::size_t> inside_{0};  // workers working on the job; joined under mutex_
  const std::function<void(std::size_t)>* item_ = nullptr;  // the job, while open_
  std::size_t count_ = 0;
  std::optional<CancelToken> token_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> threw_{false};
  std::thread::id owner_;
  std::size_t wanted_ = 0;
  bool started_ = false;  // the owner's thread only
  std::optional<parallel_detail::WorkerGrant> grant_;  // outlives threads_: released after the joins
  std::size_t topped_up_ = 0;  // workers taken by top_up, beyond grant_; released after the joins
  bool refused_ = false;  // the system refused a thread: the crew asks for no more
  std::chrono::nanoseconds item_time_{0};  // the owner's; run_shared's running average of an item
  std::vector<std::thread> threads_;
};

// An item's average time from which run_shared hands items on.
inline constexpr std::chrono::microseconds kShareFrom{250};

// One where every part is searched in two orientations, three where some may
// take quarter turns; never more than the processors less two (the caller and
// one for a pass beside it).
std::size_t placement_crew_wanted(const std::vector<NestPart>& parts);

// The crew installed on the calling thread, or none.
PlacementCrew* installed_placement_crew();

// Installs a crew on this thread for the scope (the one before comes back after).
class ScopedPlacementCrew {
 public:
  explicit ScopedPlacementCrew(std::size_t wanted);
  ~ScopedPlacementCrew();
  ScopedPlacementCrew(const ScopedPlacementCrew&) = delete;
  ScopedPlacementCrew& operator=(const ScopedPlacementCrew&) = delete;

 private:
  PlacementCrew crew_;
  PlacementCrew* before_;
};

}  // namespace kolvo::nest
