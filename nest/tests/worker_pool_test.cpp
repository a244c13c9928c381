#include "nest/search/worker_pool.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "nest/pass.h"
#include "nest/progress.h"
#include "nest/search/nest_caches.h"
#include "nest/tests/pass_fixtures.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace worker_pool_test {

using test_support::ScopedOverride;

// A placement's work: the thread busy for `d`. A sleep this short would time
// the system's wake-up instead, milliseconds on a busy machine.
void compute_for(std::chrono::microseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Many jobs back to back, as a pass's placements come: every item of every
// job runs exactly once, the caller's and the workers' alike, with crews of
// none to more workers than items; with workers, some items run beside the
// caller.
TEST(PlacementCrew, EveryItemOfEveryJobRunsOnceOnTheCallerOrAWorker) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  for (std::size_t wanted : {0u, 1u, 3u}) {
    PlacementCrew crew(wanted);
    EXPECT_EQ(crew.workers(), wanted);
    std::set<std::thread::id> threads;
    std::mutex threads_mutex;
    for (std::size_t n : {1u, 2u, 4u, 7u}) {
      for (int job = 0; job < 40; ++job) {
        std::vector<std::atomic<int>> runs(n);
        const std::function<void(std::size_t)> item = [&](std::size_t i) {
          runs[i].fetch_add(1);
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          std::lock_guard lock(threads_mutex);
          threads.insert(std::this_thread::get_id());
        };
        ASSERT_TRUE(crew.run(n, item));
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i << " of " << n;
      }
    }
    EXPECT_EQ(threads.size() > 1, wanted > 0) << wanted << " workers";
  }
}

// Items of a few tens of microseconds (most placements) cost more handed
// on than run here: run_shared keeps them on the caller, and hands on items
// of a millisecond once their time is known. Either way every item runs
// once, and an item that throws fails the run. A run's longest item does
// not count, so one item the system paused does not hand the rest on.
TEST(PlacementCrew, OnlyItemsLongEnoughToPayForTheHandOnGoToTheWorkers) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  struct Case {
    const char* what;
    std::chrono::microseconds item;
    std::chrono::microseconds first_item;  // as a thread the system paused
    bool handed_on;  // by the last runs
  };
  const Case cases[] = {
      {"short items", std::chrono::microseconds(20), std::chrono::microseconds(20), false},
      {"short items, one paused in every run", std::chrono::microseconds(20), std::chrono::microseconds(3000), false},
      {"long items", std::chrono::microseconds(2000), std::chrono::microseconds(2000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementCrew crew(3);
    ASSERT_EQ(crew.workers(), 3u);
    std::set<std::thread::id> late_threads;
    std::mutex threads_mutex;
    constexpr int kRuns = 12;
    for (int job = 0; job < kRuns; ++job) {
      std::vector<std::atomic<int>> runs(4);
      const std::function<void(std::size_t)> item = [&](std::size_t i) {
        runs[i].fetch_add(1);
        const std::chrono::microseconds d = i == 0 ? c.first_item : c.item;
        if (d < std::chrono::milliseconds(1)) {
          compute_for(d);
        } else {
          std::this_thread::sleep_for(d);  // a long item, or a thread the system paused
        }
        std::lock_guard lock(threads_mutex);
        if (job >= kRuns / 2) late_threads.insert(std::this_thread::get_id());
      };
      ASSERT_TRUE(crew.run_shared(runs.size(), item));
      for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i << " of job " << job;
    }
    EXPECT_EQ(crew.shares(), c.handed_on);
    EXPECT_EQ(late_threads.size() > 1, c.handed_on);
    const std::function<void(std::size_t)> throwing = [](std::size_t i) {
      if (i == 1) throw std::runtime_error("item failed");
    };
    EXPECT_FALSE(crew.run_shared(4, throwing));
  }
}

// A run returns only once every item has ended, with what the workers wrote
// there seen by the caller: whether the workers' items outlast the caller's
// (so the caller sleeps until the last one leaves) or
// not, and whether the next job comes at once or after the workers went to
// sleep (so they are woken for it).
TEST(PlacementCrew, ARunEndsAfterTheLastItemWhetherTheWorkersWatchOrSleep) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  struct Case {
    const char* what;
    std::chrono::microseconds slow_item;  // the items after the first
    std::chrono::microseconds between;    // the gap before each job
  };
  const std::vector<Case> cases{
      {"short items, back to back", std::chrono::microseconds(0), std::chrono::microseconds(0)},
      {"long items, back to back", std::chrono::microseconds(1500), std::chrono::microseconds(0)},
      {"short items, workers asleep", std::chrono::microseconds(0), std::chrono::microseconds(400)},
      {"long items, workers asleep", std::chrono::microseconds(1500), std::chrono::microseconds(400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementCrew crew(3);
    ASSERT_EQ(crew.workers(), 3u);
    for (int job = 0; job < 12; ++job) {
      std::this_thread::sleep_for(c.between);
      // Written once by whichever thread runs the item, unguarded: the run's
      // end must order every write before the caller's reads.
      std::vector<int> written(4, -1);
      const std::function<void(std::size_t)> item = [&](std::size_t i) {
        if (i > 0) std::this_thread::sleep_for(c.slow_item);
        written[i] = job;
      };
      ASSERT_TRUE(crew.run(4, item));
      for (std::size_t i = 0; i < 4; ++i) ASSERT_EQ(written[i], job) << "item " << i << " of job " << job;
    }
  }
}

// The crew's workers are the budget's: a second crew beside the first gets
// none, and they are back once the first is gone. A crew started short takes
// those the budget frees later, at its next run; one released gives its
// workers back at once and starts new ones at its next run. Every item of a
// run on a crew grown so runs once, and every worker is back at the end.
TEST(PlacementCrew, WorkersComeFromTheBudgetAndGoBackAtTheEnd) {
  const ScopedOverride pinned(set_nest_processor_count_override, 4);  // three workers beside the caller
  {
    PlacementCrew first(3);
    ASSERT_EQ(first.workers(), 3u);
    {
      PlacementCrew second(2);
      ASSERT_EQ(second.workers(), 0u);
      first.release();
      EXPECT_EQ(second.workers(), 2u) << "the released crew's workers went to the one short of them";
      EXPECT_EQ(first.workers(), 1u) << "the released crew starts again with what is left";
    }
    // The second crew's workers are back: the first takes them at its run.
    std::vector<std::atomic<int>> runs(9);
    const std::function<void(std::size_t)> item = [&](std::size_t i) {
      runs[i].fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    ASSERT_TRUE(first.run(runs.size(), item));
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;
    EXPECT_EQ(first.workers(), 3u);
  }
  PlacementCrew again(3);
  EXPECT_EQ(again.workers(), 3u);
}

// The threads of this process.
std::size_t process_threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Workers let go end without the crew ending (their threads are gone soon
// after, the system taking a moment past their end), and the next run
// starts new ones from the budget: every item runs once, whether the
// workers let go were watching for a job or asleep.
TEST(PlacementCrew, WorkersLetGoEndAndTheNextRunStartsNewOnes) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  const std::size_t before = process_threads();
  PlacementCrew crew(3);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(crew.workers(), 3u);
    std::vector<std::atomic<int>> runs(8);
    const std::function<void(std::size_t)> item = [&](std::size_t i) {
      runs[i].fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    };
    ASSERT_TRUE(crew.run(runs.size(), item));
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;
    // Odd rounds let go of workers that have gone to sleep.
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    crew.let_go();
    // A budget worker is back only once its thread is joined, at the next start.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (process_threads() > before && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LE(process_threads(), before) << "the workers let go are still there";
  }
}

// An item that throws fails the run after the others ran; the crew serves
// the next run as before. Items on the workers see the caller's token.
TEST(PlacementCrew, AThrowFailsTheRunAndWorkersCarryTheCallersToken) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  PlacementCrew crew(3);
  std::vector<std::atomic<int>> runs(4);
  const std::function<void(std::size_t)> throwing = [&](std::size_t i) {
    runs[i].fetch_add(1);
    if (i == 1) throw std::runtime_error("broken item");
  };
  EXPECT_FALSE(crew.run(4, throwing));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(runs[i].load(), 1);

  CancelToken token;
  token.cancel();
  std::atomic<int> saw_cancel{0};
  const std::function<void(std::size_t)> checking = [&](std::size_t) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (current_token_cancelled()) saw_cancel.fetch_add(1);
  };
  for (int job = 0; job < 10; ++job) ASSERT_TRUE(run_with_token(&token, [&] { return crew.run(4, checking); }));
  EXPECT_EQ(saw_cancel.load(), 40);
}

// A crew serves the thread that installed it; a run from another thread
// (a side task's pass) does its items there, alone.
TEST(PlacementCrew, InstalledOnOneThreadAndRunAloneFromAnother) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  const ScopedPlacementCrew scoped(2);
  PlacementCrew* crew = installed_placement_crew();
  ASSERT_NE(crew, nullptr);
  std::thread other([&] {
    EXPECT_EQ(installed_placement_crew(), nullptr);
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    const std::function<void(std::size_t)> item = [&](std::size_t) {
      if (std::this_thread::get_id() != self) elsewhere.fetch_add(1);
    };
    EXPECT_TRUE(crew->run(4, item));
    EXPECT_EQ(elsewhere.load(), 0);
  });
  other.join();
}

// A pass on a thread without a crew (a side task's) keeps one of its own
// for its placements, from the budget, and gives every worker back at its
// end; under a crew already installed it takes none. Either way the layout
// is the one a single processor finds. The workers held are seen from the
// pass's own progress reports.
TEST(PlacementCrew, APassWithoutOneKeepsACrewForItsPlacementsAndGivesItBack) {
  const test::Request r = test::seeded_request(test::SetKind::Irregular, 1, 24);
  const bool quarter_turns =
      std::any_of(r.items.begin(), r.items.end(), [](const NestPart& p) { return p.may_quarter_turn; });
  auto pass = [&](std::size_t& spare_in_pass) {
    spare_in_pass = 99;
    const ScopedNestProgress progress([&](std::uint64_t, std::uint64_t) {
      if (spare_in_pass == 99) spare_in_pass = PlacementCrew(5).workers();
    }, 4);
    return run_nest_pass(r.items, test::request_settings(r), r.options.keep_outs, r.pairs, r.blocks);
  };
  std::size_t unused = 0;
  std::optional<NestResult> alone;
  {
    const ScopedOverride pinned(set_nest_processor_count_override, 1);
    clear_nest_caches();
    auto result = pass(unused);
    ASSERT_TRUE(result);
    alone = test::as_nest_result(*result, r.options);
  }
  const ScopedOverride pinned(set_nest_processor_count_override, 6);  // five workers beside the caller
  EXPECT_EQ(placement_crew_wanted(r.items), quarter_turns ? 3u : 1u);
  for (bool installed : {false, true}) {
    clear_nest_caches();
    std::size_t spare = 0;
    {
      std::optional<ScopedPlacementCrew> outer;
      if (installed) outer.emplace(2);
      auto result = pass(spare);
      ASSERT_TRUE(result);
      EXPECT_EQ(test::as_nest_result(*result, r.options), *alone) << "crew installed " << installed;
    }
    EXPECT_EQ(spare, installed ? 3u : 5u - placement_crew_wanted(r.items)) << "crew installed " << installed;
    EXPECT_EQ(PlacementCrew(5).workers(), 5u);
  }
}

// The processor time of this process so far, every thread.
std::chrono::microseconds process_cpu_time() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

// Workers with no job sleep: jobs of trivial items a few milliseconds apart,
// as a nest's placements come when the caller has other work between them,
// cost the crew's workers nothing while they wait. (Workers that watched for
// the next job by yielding a few hundred times cost about a tenth of a
// millisecond or more each at every gap: here 200 ms for the 300 gaps against
// 15 ms asleep.)
TEST(PlacementCrew, WorkersWaitingForAJobCostNoProcessorTime) {
  const ScopedOverride pinned(set_nest_processor_count_override, 6);
  PlacementCrew crew(3);
  ASSERT_EQ(crew.workers(), 3u);
  constexpr int kGaps = 300;
  std::atomic<int> ran{0};
  const std::function<void(std::size_t)> item = [&](std::size_t) { ran.fetch_add(1); };
  const std::chrono::microseconds before = process_cpu_time();
  for (int job = 0; job < kGaps; ++job) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(crew.run(4, item));
  }
  const std::chrono::microseconds spent = process_cpu_time() - before;
  EXPECT_EQ(ran.load(), 4 * kGaps);
  // Waking a worker and putting it back to sleep costs microseconds.
  EXPECT_LT(spent, std::chrono::milliseconds(60)) << spent.count() << " us over " << kGaps << " gaps";
}

}  // namespace worker_pool_test
}  // namespace kolvo::nest
