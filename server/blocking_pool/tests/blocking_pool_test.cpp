/*
 * Checks thread bounds, jobs that wait on one another, error answers and shutdown on real threads.
 * Jobs report back through promises and an atomic counter, and futures order the events without
 * sleeps. Tests that rely on job order use one worker, which runs jobs one at a time as posted.
 */
#include "server/blocking_pool/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "server/error/tests/captured_log.h"

namespace kolvo::server {
namespace blocking_pool_test {

TEST(BlockingPool, ThreadCountIsBounded) {
  // 0 is raised to 1 and 1000 cut to 64. Each temporary pool joins its idle threads before the
  // next statement.
  EXPECT_EQ(BlockingPool(0).thread_count(), 1u);
  EXPECT_EQ(BlockingPool(1000).thread_count(), BlockingPool::kMaxThreads);
  const std::size_t fallback = BlockingPool::default_threads();
  EXPECT_GE(fallback, 4u);
  EXPECT_LE(fallback, 32u);
}

// Jobs run beside each other: two that wait for each other both finish.
TEST(BlockingPool, JobsRunOnSeveralThreads) {
  BlockingPool pool(2);
  std::promise<void> first, second;
  std::future<void> first_done = first.get_future(), second_done = second.get_future();
  std::shared_future<void> first_seen = first_done.share();
  ASSERT_TRUE(pool.post([&] { first.set_value(); }));
  ASSERT_TRUE(pool.post([&, first_seen] {
    first_seen.wait();
    second.set_value();
  }));
  EXPECT_EQ(second_done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(BlockingPool, AThrowingJobAnswersTheFailedTaskError) {
  testing::CapturedLog log;
  // Declared after log, so it is destroyed first and its worker is joined while the capture still
  // exists.
  BlockingPool pool(1);
  std::promise<Result<int, ApiError>> answer;
  ASSERT_TRUE(pool.run<int>(
      "read design", [] () -> int { throw std::runtime_error("disk gone"); },
      [&](Result<int, ApiError> result) { answer.set_value(std::move(result)); }));
  std::promise<Result<int, ApiError>> fine;
  ASSERT_TRUE(pool.run<int>("add", [] { return 7; }, [&](Result<int, ApiError> result) { fine.set_value(std::move(result)); }));

  Result<int, ApiError> failed = answer.get_future().get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().status, 500);
  EXPECT_EQ(failed.error().code, "internal");
  EXPECT_EQ(failed.error().message, "internal server error");
  Result<int, ApiError> seven = fine.get_future().get();
  ASSERT_TRUE(seven) << "the thread survives the throw";
  EXPECT_EQ(*seven, 7);
  // Joining the worker first means no pool thread is running while the captured lines are read.
  pool.stop();
  bool logged = false;
  for (const std::string& line : log.lines()) {
    logged |= line.find("task read design panicked with message \"disk gone\"") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

TEST(BlockingPool, StopRunsQueuedJobsThenRefusesNewOnes) {
  std::atomic<int> ran{0};
  BlockingPool pool(1);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The only worker blocks on this job, so all five counting jobs are still queued when stop is
  // called.
  ASSERT_TRUE(pool.post([gate] { gate.wait(); }));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.post([&] { ++ran; }));
  // stop joins the worker waiting at the gate; called on this thread before the release, it would
  // deadlock.
  std::thread stopper([&] { pool.stop(); });
  release.set_value();
  stopper.join();
  EXPECT_EQ(ran.load(), 5);
  EXPECT_FALSE(pool.post([&] { ++ran; }));
  EXPECT_FALSE(pool.run<int>("late", [] { return 1; }, [&](Result<int, ApiError>) { ++ran; }));
  EXPECT_EQ(ran.load(), 5);
  pool.stop();  // a second stop is harmless
}

}  // namespace
}  // namespace kolvo::server
