// The parked threads' shut-down join: bounded by each thread's end, naming
// the threads that did not end in time and keeping them parked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/log.h"
#include "service/deferred_join.h"

namespace kolvo::service {
namespace {

using namespace std::chrono_literals;

// A thread that drops its own handle, so that the handle is parked.
struct SelfParked {
  std::thread handle;
  std::latch handed{1};
  std::latch parked{1};
  std::atomic<bool> finished{false};
};

TEST(DeferredJoin, ASelfParkedThreadIsJoinedOnceItsBodyEnds) {
  ASSERT_EQ(parked_thread_count(), 0u);
  auto state = std::make_shared<SelfParked>();
  state->handle = std::thread([state] {
    state->handed.wait();
    join_or_defer(state->handle);  // its own thread: parked, not joined
    state->parked.count_down();
    // The join below has to wait for the rest of the body.
    std::this_thread::sleep_for(100ms);
    state->finished = true;
  });
  state->handed.count_down();
  state->parked.wait();
  EXPECT_FALSE(state->handle.joinable());
  EXPECT_EQ(parked_thread_count(), 1u);
  EXPECT_TRUE(join_deferred_threads(10s).empty());
  EXPECT_TRUE(state->finished);
  EXPECT_EQ(parked_thread_count(), 0u);
}

TEST(DeferredJoin, AThreadThatDoesNotEndInTimeIsNamedAndStaysParked) {
  ASSERT_EQ(parked_thread_count(), 0u);
  auto release = std::make_shared<std::latch>(1);
  auto ended = std::make_shared<std::promise<void>>();
  std::shared_future<void> end = ended->get_future().share();
  std::thread slow([release, ended] {
    release->wait();
    ended->set_value();
  });
  // The end is told by the caller's own signal, as the socket thread's is.
  park_for_join(std::move(slow), "slow-peer", [end](std::chrono::steady_clock::time_point deadline) {
    return end.wait_until(deadline) == std::future_status::ready;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(join_deferred_threads(50ms), (std::vector<std::string>{"slow-peer"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the join waits no longer than asked";
  EXPECT_EQ(parked_thread_count(), 1u);
  release->count_down();
  EXPECT_TRUE(join_deferred_threads(10s).empty());
  EXPECT_EQ(parked_thread_count(), 0u);
}

TEST(DeferredJoin, TheSelfParkedNameIsTheThreadsLogName) {
  auto state = std::make_shared<SelfParked>();
  auto release = std::make_shared<std::latch>(1);
  state->handle = std::thread([state, release] {
    log::set_thread_name("kolvo-parked-probe");
    state->handed.wait();
    join_or_defer(state->handle);
    state->parked.count_down();
    release->wait();
  });
  state->handed.count_down();
  state->parked.wait();
  EXPECT_EQ(join_deferred_threads(20ms), (std::vector<std::string>{"kolvo-parked-probe"}));
  release->count_down();
  EXPECT_TRUE(join_deferred_threads(10s).empty());
}

TEST(DeferredJoin, AStartedParkedThreadIsNamedUntilItsBodyEndsEvenByThrowing) {
  auto release = std::make_shared<std::latch>(1);
  start_parked_thread("kolvo-dispatch-probe", [release] {
    release->wait();
    throw std::runtime_error("the body failed");
  });
  EXPECT_EQ(join_deferred_threads(20ms), (std::vector<std::string>{"kolvo-dispatch-probe"}));
  release->count_down();
  EXPECT_TRUE(join_deferred_threads(10s).empty());
  EXPECT_EQ(parked_thread_count(), 0u);
}

}  // namespace
}  // namespace kolvo::service
