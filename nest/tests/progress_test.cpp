/*
 * Checks the progress context that each thread keeps for itself: a report function, a total, a
 * done count and the last reported value. Tests install a context through a scope object, call
 * report_nest_progress, then read the recorded calls and the context. A report reaches the
 * function only when its value, capped at the total, exceeds the last reported one.
 */
#include "nest/progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/cancellation.h"

namespace kolvo::nest {
namespace progress_test {

using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Installs a recording context with the given total and last report.
struct Recording {
  Calls calls;
  NestProgressContext saved;
  Recording(std::uint64_t total, std::uint64_t last) {
    // The installed function captures this, so a Recording must stay at one address until its
    // destructor swaps the saved context back.
    saved = exchange_progress_context(
        {std::make_shared<const ProgressFunction>([this](std::uint64_t d, std::uint64_t t) { calls.emplace_back(d, t); }),
         total, 0, last});
  }
  ~Recording() { exchange_progress_context(std::move(saved)); }
};

TEST(NestProgress, ReportsRiseAndStopAtTheTotal) {
  Recording r(10, 4);
  ASSERT_TRUE(report_nest_progress(3));
  EXPECT_TRUE(r.calls.empty());
  // 12 is capped to the total of 10, which is above 4, so it is reported. The 11 and 10 that
  // follow also come to 10, no longer above the last value, and succeed without a call.
  ASSERT_TRUE(report_nest_progress(12));
  EXPECT_EQ(r.calls, (Calls{{10, 10}}));
  ASSERT_TRUE(report_nest_progress(11));
  ASSERT_TRUE(report_nest_progress(10));
  EXPECT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(progress_context().last_reported, 10u);
}

TEST(NestProgress, CancellationIsSeenOnlyWhenAReportIsDue) {
  CancelToken token;
  token.cancel();
  run_with_token(&token, [] {
    // Nothing installed: the cancelled token is not noticed.
    EXPECT_TRUE(report_nest_progress(5));
  });
  Recording r(5, 2);
  run_with_token(&token, [&] {
    EXPECT_TRUE(report_nest_progress(2));
    // 3 is above the last value 2, so the token is consulted before the function runs; the refusal
    // leaves both the calls and the last value untouched.
    auto cancelled = report_nest_progress(3);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().is_cancelled());
  });
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(progress_context().last_reported, 2u);
}

TEST(NestProgress, ANestedReportGetsThroughOnlyAboveTheOuterValue) {
  Calls calls;
  ScopedNestProgress scope(
      [&calls](std::uint64_t d, std::uint64_t t) {
        calls.emplace_back(d, t);
        if (d == 3) {
          EXPECT_TRUE(report_nest_progress(2));  // below the value being reported
          EXPECT_TRUE(report_nest_progress(4));
        }
      },
      10);
  ASSERT_TRUE(report_nest_progress(3));
  // The last value is already 3 while the function handles 3, so the nested 2 is dropped and 4
  // passes. The outer report must not write 3 back afterwards.
  EXPECT_EQ(calls, (Calls{{3, 10}, {4, 10}}));
  EXPECT_EQ(progress_context().last_reported, 4u);
}

TEST(NestProgress, TheScopePutsThePreviousContextBackAndThreadsHaveTheirOwn) {
  {
    ScopedNestProgress outer([](std::uint64_t, std::uint64_t) {}, 7);
    ASSERT_TRUE(report_nest_progress(2));
    // Adding to done leaves last_reported at 2: the two counters move independently.
    add_progress_done(3);
    {
      ScopedNestProgress inner([](std::uint64_t, std::uint64_t) {}, 100);
      EXPECT_EQ(progress_context().total, 100u);
      EXPECT_EQ(progress_context().done, 0u);
    }
    EXPECT_EQ(progress_context().total, 7u);
    EXPECT_EQ(progress_context().last_reported, 2u);
    EXPECT_EQ(progress_context().done, 3u);
    std::thread([] { EXPECT_FALSE(progress_context().report_function); }).join();
  }
  EXPECT_FALSE(progress_context().report_function);
}

TEST(NestProgress, AFunctionThatReplacesTheContextKeepsRunning) {
  bool ran = false;
  NestProgressContext saved;
  {
    ScopedNestProgress scope(
        [&](std::uint64_t, std::uint64_t) {
          saved = exchange_progress_context({});  // releases the context's reference mid-call
          ran = true;
        },
        5);
    ASSERT_TRUE(report_nest_progress(1));
    EXPECT_TRUE(ran);
    // The function left this thread's context empty, so the scope's own context goes back in
    // before the scope ends.
    exchange_progress_context(std::move(saved));
  }
}

}  // namespace
}  // namespace kolvo::nest
