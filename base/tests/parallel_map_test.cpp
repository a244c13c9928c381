#include "base/parallel_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "tests/support/scoped_override.h"

namespace kolvo {
namespace parallel_map_test {

using namespace std::chrono_literals;
using test_support::ScopedOverride;

// Each test sets the processor count it needs through a guard, which puts
// the system's back however the test ends.
class ParallelMapTest : public ::testing::Test {
 protected:
  void TearDown() override { set_current_token(std::nullopt); }
};

// Counts the threads inside the function at once and the most seen.
struct Concurrency {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  void enter() {
    const int n = ++now;
    int seen = most.load();
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
  }
  void leave() { --now; }
};

TEST_F(ParallelMapTest, ResultsComeInItemOrderWithTheCallersToken) {
  ScopedOverride pinned(set_processor_count_override, 8);
  CancelToken token;
  for (std::size_t count : {0u, 1u, 2u, 57u}) {
    std::vector<int> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = static_cast<int>(i);
    for (std::size_t workers : {0u, 1u, 2u, 8u, 100u}) {
      auto out = run_with_token(&token, [&] {
        return parallel_map(std::span<const int>(items), workers, [&](const int& i) {
          EXPECT_TRUE(current_cancel_token() == token);
          // Uneven work, so the workers finish out of item order.
          if (i % 7 == 0) std::this_thread::sleep_for(1ms);
          return std::to_string(i * 3);
        });
      });
      ASSERT_TRUE(out) << out.error().message;
      ASSERT_EQ(out->size(), count);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ((*out)[i], std::to_string(i * 3)) << count << " " << workers;
    }
  }
  // A worker's token leaves with it: the caller's slot is as it was.
  EXPECT_FALSE(current_cancel_token().has_value());
}

TEST_F(ParallelMapTest, ACancelledTokenIsHandedOnAndEveryItemStillRuns) {
  ScopedOverride pinned(set_processor_count_override, 4);
  CancelToken token;
  token.cancel();
  std::vector<int> items(20, 0);
  auto out = run_with_token(&token, [&] {
    return parallel_map(std::span<int>(items), [](int& i) {
      i = 1;  // each item is the function's own to write
      return current_token_cancelled();
    });
  });
  ASSERT_TRUE(out);
  for (bool cancelled : *out) EXPECT_TRUE(cancelled);
  for (int i : items) EXPECT_EQ(i, 1);
}

TEST_F(ParallelMapTest, AThrowingItemFailsTheCallAfterEveryOtherItemRan) {
  ScopedOverride pinned(set_processor_count_override, 4);
  for (std::size_t workers : {1u, 4u}) {
    std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::atomic<int> finished{0};
    auto out = parallel_map(std::span<int>(items), workers, [&](int& i) {
      if (i == 2) throw std::runtime_error("item 2 failed");
      if (i == 5) throw 5;  // not a std::exception
      std::this_thread::sleep_for(2ms);
      ++finished;
      return i;
    });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message, kThreadPanickedText);
    // On one thread the loop stops at the first throw; on several, the other
    // workers go on with the items left, and all have ended by now.
    const int seen = finished.load();
    if (workers == 1) {
      EXPECT_EQ(seen, 2);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(finished.load(), seen);
  }
}

TEST_F(ParallelMapTest, NestedAndConcurrentCallsShareOneBudgetOfThreads) {
  ScopedOverride pinned(set_processor_count_override, 3);
  Concurrency busy;
  auto inner = [&](int& i) {
    busy.enter();
    std::this_thread::sleep_for(200us);
    busy.leave();
    return i + 1;
  };
  auto outer = [&](std::vector<int>& list) {
    auto got = parallel_map(std::span<int>(list), inner);
    return got ? static_cast<int>(got->size()) : -1;
  };
  std::vector<std::vector<int>> lists(6, std::vector<int>(30, 1));
  auto out = parallel_map(std::span<std::vector<int>>(lists), outer);
  ASSERT_TRUE(out);
  for (int n : *out) EXPECT_EQ(n, 30);
  // The caller and the two workers of the budget; the nested calls found it
  // spent and ran on their own threads.
  EXPECT_LE(busy.most.load(), 3);

  // Two callers at once: each works beside at most the two shared workers.
  busy.most = 0;
  std::vector<int> items(200, 0);
  auto run = [&] { return parallel_map(std::span<int>(items), inner); };
  std::optional<bool> other_ok;
  {
    std::jthread other([&] { other_ok = run().has_value(); });
    EXPECT_TRUE(run().has_value());
  }
  EXPECT_EQ(other_ok, true);
  EXPECT_LE(busy.most.load(), 4);
}

TEST_F(ParallelMapTest, TheBudgetComesBackWhenACallEnds) {
  ScopedOverride pinned(set_processor_count_override, 2);
  // Each of two items waits (boundedly) for the other to start: only a call
  // that gets its one worker finishes both without a time-out. It must get it
  // every time, also after a call that failed.
  for (int round = 0; round < 3; ++round) {
    std::vector<int> items{0, 1};
    std::atomic<int> arrived{0};
    auto out = parallel_map(std::span<int>(items), [&](int& i) {
      ++arrived;
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100us);
      if (round == 1 && i == 1) throw std::runtime_error("fails once");
      return arrived.load() == 2;
    });
    if (round == 1) {
      EXPECT_FALSE(out);
      continue;
    }
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, (std::vector<bool>{true, true})) << round;
  }
}

TEST_F(ParallelMapTest, OneProcessorRunsEverythingOnTheCaller) {
  ScopedOverride pinned(set_processor_count_override, 1);
  std::vector<int> items(16, 0);
  std::set<std::thread::id> threads;
  std::mutex lock;
  auto out = parallel_map(std::span<int>(items), 16, [&](int&) {
    std::lock_guard guard(lock);
    threads.insert(std::this_thread::get_id());
    return 0;
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

#if defined(__linux__)
// A process pinned to some processors (taskset, a container's cpuset) counts
// those, not the machine's: sized by the machine's, its workers would outnumber
// its processors.
TEST_F(ParallelMapTest, WithoutAnOverrideTheCountIsOfTheProcessorsThisProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &before)) allowed.push_back(cpu);
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(processor_count(), allowed.size());
  for (const std::size_t keep : {std::size_t{1}, std::size_t{2}}) {
    if (keep > allowed.size()) continue;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (std::size_t i = 0; i < keep; ++i) CPU_SET(allowed[i], &pinned);
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    EXPECT_EQ(processor_count(), keep);
    {
      ScopedOverride five(set_processor_count_override, 5);
      EXPECT_EQ(processor_count(), 5u);  // the override still holds
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  }
  EXPECT_EQ(processor_count(), allowed.size());
}
#endif

TEST_F(ParallelMapTest, NoItemsCallNothingAndOneItemRunsOnTheCaller) {
  ScopedOverride pinned(set_processor_count_override, 8);
  std::vector<int> none;
  int calls = 0;
  auto empty = parallel_map(std::span<int>(none), [&](int&) { return ++calls; });
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(calls, 0);
  std::vector<int> one{41};
  auto single = parallel_map(std::span<int>(one), [](int& i) { return std::make_pair(i + 1, std::this_thread::get_id()); });
  ASSERT_TRUE(single);
  ASSERT_EQ(single->size(), 1u);
  EXPECT_EQ((*single)[0], std::make_pair(42, std::this_thread::get_id()));
}

TEST_F(ParallelMapTest, TenItemsOnFourProcessorsRunOnFourThreadsEachItemOnce) {
  ScopedOverride pinned(set_processor_count_override, 4);
  std::vector<int> items(10);
  for (int i = 0; i < 10; ++i) items[i] = i;
  std::vector<std::atomic<int>> runs(10);
  std::set<std::thread::id> threads;
  std::mutex lock;
  auto out = parallel_map(std::span<const int>(items), [&](const int& i) {
    {
      std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    }
    ++runs[static_cast<std::size_t>(i)];
    // Each item waits (boundedly) until four threads have taken one, so a
    // fifth thread or a missing fourth shows.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      {
        std::lock_guard guard(lock);
        if (threads.size() >= 4) break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(100us);
    }
    // Later items finish first.
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (10 - i)));
    return i * i;
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(threads.size(), 4u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
    EXPECT_EQ((*out)[static_cast<std::size_t>(i)], i * i);
  }
}

TEST_F(ParallelMapTest, FailedResultsKeepTheirPlaces) {
  ScopedOverride pinned(set_processor_count_override, 4);
  std::vector<int> items{0, 1, 2, 3, 4, 5};
  auto out = parallel_map(std::span<int>(items), [](int& i) -> Result<int> {
    if (i == 3 || i == 1) return fail("item " + std::to_string(i) + " failed");
    return i * 10;
  });
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const Result<int>& r = (*out)[static_cast<std::size_t>(i)];
    if (i == 1 || i == 3) {
      ASSERT_FALSE(r) << i;
      EXPECT_EQ(r.error().message, "item " + std::to_string(i) + " failed");
    } else {
      ASSERT_TRUE(r) << i;
      EXPECT_EQ(*r, i * 10);
    }
  }
}

// Views × bands: a map inside a map on 64 processors runs on at most 64
// threads at once, not 64².
TEST_F(ParallelMapTest, NestedMapsOnSixtyFourProcessorsStayWithinSixtyFourThreads) {
  ScopedOverride pinned(set_processor_count_override, 64);
  Concurrency busy;
  thread_local int depth = 0;
  auto enter = [&] {
    if (depth++ == 0) busy.enter();
  };
  auto leave = [&] {
    if (--depth == 0) busy.leave();
  };
  auto inner = [&](int& i) {
    enter();
    std::this_thread::sleep_for(50us);
    leave();
    return i;
  };
  auto outer = [&](std::vector<int>& bands) {
    enter();
    auto got = parallel_map(std::span<int>(bands), inner);
    leave();
    return got ? static_cast<int>(got->size()) : -1;
  };
  std::vector<std::vector<int>> views(64, std::vector<int>(64, 1));
  auto out = parallel_map(std::span<std::vector<int>>(views), outer);
  ASSERT_TRUE(out);
  for (int n : *out) EXPECT_EQ(n, 64);
  EXPECT_LE(busy.most.load(), 64);
  EXPECT_GE(busy.most.load(), 2);
}

// The side task: a worker from the budget when one is free, else the caller's
// thread in result(); its own child token either way.
TEST_F(ParallelMapTest, ASideTaskRunsOnASpareWorkerOrElseInResult) {
  for (unsigned processors : {1u, 4u}) {
    ScopedOverride pinned(set_processor_count_override, processors);
    CancelToken caller;
    run_with_token(&caller, [&] {
      std::thread::id ran_on;
      std::optional<CancelToken> seen;
      SideTask<int> task(
          [&] {
            ran_on = std::this_thread::get_id();
            seen = current_cancel_token();
            return 42;
          },
          -1);
      EXPECT_EQ(task.on_worker(), processors > 1) << processors;
      EXPECT_EQ(task.result(), 42);
      EXPECT_EQ(ran_on == std::this_thread::get_id(), processors == 1) << processors;
      // Its own token, a child of the caller's.
      ASSERT_TRUE(seen);
      EXPECT_FALSE(*seen == caller);
      caller.cancel();
      EXPECT_TRUE(seen->is_cancelled());
    });
    EXPECT_FALSE(current_cancel_token());
  }
}

TEST_F(ParallelMapTest, ASideTaskTakesNoWorkerWhenNoneIsSpareAndGivesItsBack) {
  ScopedOverride pinned(set_processor_count_override, 2);  // one worker in the budget
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    SideTask<int> holder([released] { return released.wait_for(30s) == std::future_status::ready ? 1 : 0; }, -1);
    ASSERT_TRUE(holder.on_worker());
    SideTask<int> second([] { return 2; }, -1);
    EXPECT_FALSE(second.on_worker());  // the one worker is taken
    EXPECT_EQ(second.result(), 2);
    // A thread of its own takes no worker from the budget.
    SideTask<int> own([] { return 3; }, -1, SideWorker::own);
    EXPECT_TRUE(own.on_worker());
    EXPECT_EQ(own.result(), 3);
    release.set_value();
    EXPECT_EQ(holder.result(), 1);
  }
  SideTask<int> after([] { return 4; }, -1);
  EXPECT_TRUE(after.on_worker());
  EXPECT_EQ(after.result(), 4);
}

// A task that found the budget spent starts on a worker once one is free
// again, and not before; one asked to run here, or already run or abandoned,
// never does.
TEST_F(ParallelMapTest, ASideTaskThatFoundNoWorkerStartsOnOneOnceItIsFree) {
  ScopedOverride pinned(set_processor_count_override, 2);  // one worker in the budget
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto holder = std::make_unique<SideTask<int>>(
      [released] { return released.wait_for(30s) == std::future_status::ready ? 1 : 0; }, -1);
  ASSERT_TRUE(holder->on_worker());
  std::thread::id ran_on;
  SideTask<int> late([&] { return ran_on = std::this_thread::get_id(), 5; }, -1);
  SideTask<int> here([] { return 6; }, -1, SideWorker::here);
  SideTask<int> dropped([] { return 7; }, -1);
  EXPECT_FALSE(late.on_worker());
  EXPECT_FALSE(late.start_if_spare());  // the one worker is still taken
  release.set_value();
  EXPECT_EQ(holder->result(), 1);
  holder.reset();  // its worker goes back
  dropped.abandon();
  EXPECT_FALSE(dropped.start_if_spare());
  EXPECT_FALSE(here.start_if_spare());
  EXPECT_TRUE(late.start_if_spare());
  EXPECT_TRUE(late.on_worker());
  EXPECT_EQ(late.result(), 5);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(here.result(), 6);
}

TEST_F(ParallelMapTest, ACancelReachesASideTaskAndAbandonStopsItAlone) {
  ScopedOverride pinned(set_processor_count_override, 4);
  // The caller's cancel reaches the running task through its token: the
  // wait below ends without anyone watching the caller's token.
  CancelToken caller;
  const auto until_cancelled = [] {
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!current_token_cancelled() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    return current_token_cancelled() ? std::string("cancelled") : std::string("ran out");
  };
  run_with_token(&caller, [&] {
    SideTask<std::string> task(until_cancelled, "panicked");
    ASSERT_TRUE(task.on_worker());
    caller.cancel();
    EXPECT_EQ(task.result(), "cancelled");
  });
  // abandon() cancels the task's own token, never the caller's.
  CancelToken other;
  run_with_token(&other, [&] {
    SideTask<std::string> task(until_cancelled, "panicked");
    task.abandon();
  });
  EXPECT_FALSE(other.is_cancelled());
  // A task abandoned before it got a worker never runs.
  pinned.change(1);
  bool ran = false;
  {
    SideTask<int> task([&] { return ran = true, 1; }, -1);
    EXPECT_FALSE(task.on_worker());
    task.abandon();
  }
  EXPECT_FALSE(ran);
}

TEST_F(ParallelMapTest, AThrowingSideTaskGivesItsPanickedValueOnEitherThread) {
  for (unsigned processors : {1u, 4u}) {
    ScopedOverride pinned(set_processor_count_override, processors);
    SideTask<std::string> task([]() -> std::string { throw std::runtime_error("boom"); }, "panicked");
    EXPECT_EQ(task.result(), "panicked") << processors;
    SideTask<std::string> here([]() -> std::string { throw std::runtime_error("boom"); }, "panicked",
                               SideWorker::here);
    EXPECT_EQ(here.result(), "panicked") << processors;
  }
}

// Asked to run here, a task takes no worker even where one is spare: it runs
// in result(), on the caller's thread.
TEST_F(ParallelMapTest, ASideTaskAskedToRunHereRunsInResultOnTheCaller) {
  ScopedOverride pinned(set_processor_count_override, 4u);
  std::thread::id ran_on;
  SideTask<int> task([&] { return ran_on = std::this_thread::get_id(), 7; }, -1, SideWorker::here);
  EXPECT_FALSE(task.on_worker());
  EXPECT_EQ(ran_on, std::thread::id{});
  EXPECT_EQ(task.result(), 7);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(ParallelMapTest, ASideTaskWaitedForWithTicksTicksUntilItEnds) {
  for (unsigned processors : {1u, 4u}) {
    ScopedOverride pinned(set_processor_count_override, processors);
    std::atomic<int> ticks{0};
    SideTask<int> task(
        [] {
          std::this_thread::sleep_for(60ms);
          return 7;
        },
        -1, processors == 1 ? SideWorker::spare : SideWorker::own);
    EXPECT_EQ(task.result(5ms, [&] { ++ticks; }), 7);
    // Inline: one tick after the run; on a thread: several while it ran.
    if (processors == 1) {
      EXPECT_EQ(ticks.load(), 1);
    } else {
      EXPECT_GE(ticks.load(), 2);
    }
  }
}


// Items handed on in order as they are made, one at a time, never more than
// `ahead` of them started and not handed on; a refusing take or a throw ends
// the call with nothing after it taken and every thread joined. Each row is a processor
// count, a worker cap, a bound and where the call ends (a refusal after that
// many takes, or a throw at that item).
TEST_F(ParallelMapTest, InOrderHandsOnEachResultInOrderHoldingAtMostTheBound) {
  struct Case {
    unsigned processors;
    std::size_t workers;
    std::size_t ahead;  // 0: the default, twice the threads
    std::size_t count;
    std::optional<std::size_t> refuse_after;  // takes before `take` says no
    std::optional<int> throw_at;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 40, std::nullopt, std::nullopt},  {4, 0, 0, 40, std::nullopt, std::nullopt},
      {8, 0, 3, 57, std::nullopt, std::nullopt},  {8, 2, 1, 30, std::nullopt, std::nullopt},
      {4, 0, 0, 0, std::nullopt, std::nullopt},   {4, 0, 0, 1, std::nullopt, std::nullopt},
      {4, 0, 2, 40, 5, std::nullopt},             {1, 0, 0, 40, 0, std::nullopt},
      {4, 0, 0, 40, std::nullopt, 9},             {1, 0, 0, 40, std::nullopt, 0},
  };
  CancelToken token;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.processors << " processors, " << c.workers << " workers, ahead "
                                      << c.ahead << ", " << c.count << " items");
    ScopedOverride pinned(set_processor_count_override, c.processors);
    const std::size_t threads = std::min<std::size_t>(c.workers == 0 ? c.processors : c.workers, c.count);
    const std::size_t bound = c.ahead == 0 ? 2 * std::max<std::size_t>(1, threads) : c.ahead;
    std::vector<int> items(c.count);
    for (std::size_t i = 0; i < c.count; ++i) items[i] = static_cast<int>(i);
    std::mutex mutex;
    std::size_t started = 0, handed = 0, most_held = 0;
    std::vector<int> taken;
    std::atomic<int> made{0};
    const auto out = run_with_token(&token, [&] {
      return parallel_map_in_order(
          std::span<int>(items), c.workers, c.ahead,
          [&](int& i) {
            EXPECT_TRUE(current_cancel_token() == token);
            {
              std::lock_guard lock(mutex);
              ++started;
              most_held = std::max(most_held, started - handed);
            }
            if (c.throw_at && i == *c.throw_at) throw std::runtime_error("item failed");
            // Uneven work, so the items end out of order.
            std::this_thread::sleep_for(i % 5 == 0 ? 3ms : 200us);
            ++made;
            return std::to_string(i);
          },
          [&](std::string&& result) {
            {
              std::lock_guard lock(mutex);
              ++handed;
            }
            taken.push_back(std::stoi(result));
            return !c.refuse_after || taken.size() < *c.refuse_after + 1;
          });
    });
    EXPECT_LE(most_held, bound);
    for (std::size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k], static_cast<int>(k));
    if (c.throw_at) {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().message, kThreadPanickedText);
      EXPECT_LE(taken.size(), static_cast<std::size_t>(*c.throw_at));
    } else {
      ASSERT_TRUE(out) << out.error().message;
      EXPECT_EQ(taken.size(), c.refuse_after ? *c.refuse_after + 1 : c.count);
    }
    if (c.refuse_after || c.throw_at) {
      // The call ended early: only the items under way then, at most the bound, ran past it.
      EXPECT_LE(started, taken.size() + bound);
    }
    // Every thread has been joined: nothing runs on after the call.
    const int seen = made.load();
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(made.load(), seen);
  }
  EXPECT_FALSE(current_cancel_token().has_value());
  // A throw from `take` reaches the caller once every thread has ended.
  ScopedOverride pinned(set_processor_count_override, 4);
  std::vector<int> items(30);
  std::atomic<int> running{0};
  EXPECT_THROW((void)parallel_map_in_order(
                   std::span<int>(items), 0, 0,
                   [&](int&) {
                     ++running;
                     std::this_thread::sleep_for(1ms);
                     return --running;
                   },
                   [taken = 0](int&&) mutable {
                     if (++taken == 5) throw std::runtime_error("the taker failed");
                     return true;
                   }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace parallel_map_test
}  // namespace kolvo
