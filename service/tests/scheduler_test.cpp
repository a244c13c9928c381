/*
 * Checks the delayed-task Scheduler and the serial Lane through what their tasks record from the
 * worker threads. Scheduler tasks are timed against kSchedulerDelay, while lane tasks are held
 * behind a Gate so that the test decides what is queued when the lane closes. Results come back
 * through a Record or a promise, or are read after a join, which also orders the plain variables
 * the tasks write. Where a task must be destroyed without running, a shared_ptr captured in it
 * serves as witness: its use count falls back to 1 once the task is gone.
 */
#include "service/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "service/deferred_join.h"
#include "service/tests/record.h"
#include "tests/support/captured_log.h"

namespace kolvo::service {
namespace scheduler_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::Record;

TEST(SchedulerTest, RunsInHandInOrderNoEarlierThanTheDelayOnTheTimerThread) {
  auto started = Scheduler::start();
  ASSERT_TRUE(started) << started.error().message;
  auto scheduler = std::move(started).value();
  Record record;
  // Both flags start at the passing value and a task can only turn them to the failing one, so a
  // single bad run among the 200 is enough to fail the test.
  std::atomic<bool> too_early{false};
  std::atomic<bool> other_thread{true};
  // Many hand-ins within one clock tick: the sequence keeps their order.
  const int count = 200;
  for (int i = 0; i < count; ++i) {
    auto handed_in = Clock::now();
    scheduler->schedule([&, i, handed_in] {
      if (Clock::now() - handed_in < kSchedulerDelay) too_early = true;
      if (log::thread_label() != "ui-timer") other_thread = false;
      record.add(std::to_string(i));
    });
  }
  auto got = record.wait_for(count);
  ASSERT_EQ(got.size(), std::size_t(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(got[i], std::to_string(i));
  EXPECT_FALSE(too_early);
  EXPECT_TRUE(other_thread);
}

TEST(SchedulerTest, ALaterHandInWaitsItsOwnDelayAfterAnEarlierOne) {
  auto scheduler = Scheduler::start().value();
  Record record;
  // Plain variables written on the timer thread. Each is set before the record.add that follows
  // it, so the lock inside Record makes the value visible to the test once wait_for returns.
  Clock::time_point first_ran, second_ran, second_in;
  scheduler->schedule([&] {
    first_ran = Clock::now();
    record.add("first");
  });
  std::this_thread::sleep_for(50ms);
  second_in = Clock::now();
  scheduler->schedule([&] {
    second_ran = Clock::now();
    record.add("second");
  });
  ASSERT_EQ(record.wait_for(2), (std::vector<std::string>{"first", "second"}));
  EXPECT_GE(second_ran - second_in, kSchedulerDelay);
  EXPECT_GE(second_ran, first_ran);
}

// If the scheduler held its lock while running a task, the inner schedule call would block on it
// and "inner" would never arrive. The inner task's delay counts from its own hand-in, not from the
// outer one's.
TEST(SchedulerTest, ATaskSchedulingATaskDoesNotDeadlock) {
  auto scheduler = Scheduler::start().value();
  Record record;
  Clock::time_point inner_in, inner_ran;
  scheduler->schedule([&] {
    record.add("outer");
    inner_in = Clock::now();
    scheduler->schedule([&] {
      inner_ran = Clock::now();
      record.add("inner");
    });
  });
  ASSERT_EQ(record.wait_for(2), (std::vector<std::string>{"outer", "inner"}));
  EXPECT_GE(inner_ran - inner_in, kSchedulerDelay);
}

TEST(SchedulerTest, AThrowingTaskIsLoggedAndTheNextStillRuns) {
  test_support::CapturedLog logs(log::LevelFilter::trace);
  auto scheduler = Scheduler::start().value();
  Record record;
  scheduler->schedule([] { throw std::runtime_error("edit lost"); });
  // An int carries no message, so the log line ends in the plain word "panicked" where the
  // runtime_error gives "edit lost".
  scheduler->schedule([] { throw 42; });
  scheduler->schedule([&] { record.add("after"); });
  ASSERT_EQ(record.wait_for(1), std::vector<std::string>{"after"});
  EXPECT_TRUE(logs.contains("ERROR [ui-timer] lib_mirrow::panic: a timer task panicked: edit lost"));
  EXPECT_TRUE(logs.contains("lib_mirrow::panic: a timer task panicked: panicked"));
}

TEST(SchedulerTest, ShutdownReturnsWithEntriesPendingAndDropsThem) {
  auto scheduler = Scheduler::start().value();
  auto witness = std::make_shared<int>(0);
  std::atomic<int> ran{0};
  // Each queued task holds a copy of witness, so the count goes back to 1 only when all five have
  // been destroyed, not merely skipped.
  for (int i = 0; i < 5; ++i) scheduler->schedule([witness, &ran] { ++ran; });
  EXPECT_EQ(scheduler->pending_count(), 5u);
  scheduler->shutdown();  // joins the timer thread
  EXPECT_EQ(scheduler->pending_count(), 0u);
  EXPECT_EQ(witness.use_count(), 1) << "pending tasks are destroyed";
  scheduler->schedule([witness, &ran] { ++ran; });
  EXPECT_EQ(witness.use_count(), 1) << "a task handed in after shut-down is destroyed unrun";
  scheduler->shutdown();  // a second call does nothing
  // Sleeps past the moment when the tasks would have been due, so that one which survived the
  // shut-down would have shown itself in ran.
  std::this_thread::sleep_for(kSchedulerDelay + 30ms);
  EXPECT_EQ(ran.load(), 0);
}

// Uses the process-wide scheduler, which stays shut down afterwards: the task handed in last is
// destroyed at once. The other tests here start schedulers of their own and do not depend on it.
TEST(SchedulerTest, TheProcessSchedulerRunsTasksUntilItIsShutDown) {
  Record record;
  schedule([&] { record.add(log::thread_label()); });
  ASSERT_EQ(record.wait_for(1), std::vector<std::string>{"ui-timer"});
  shutdown_scheduler();
  auto witness = std::make_shared<int>(0);
  schedule([witness] {});
  EXPECT_EQ(witness.use_count(), 1);
}

// A task that holds the lane until the test lets it go.
struct Gate {
  // Has to be declared before opened, whose initializer takes its future from this promise. The
  // tasks wait on the gate with a 60 s bound, so a test that fails before opening it does not hang
  // for good.
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
};

TEST(LaneTest, QueuedTasksRunInOrderAfterCloseAndALaterOneNever) {
  auto lane = Lane::start("kolvo-client").value();
  Record record;
  Gate gate;
  lane->post([&] {
    gate.opened.wait_for(60s);
    record.add("1:" + log::thread_label());
  });
  lane->post([&] { record.add("2"); });
  lane->post([&] { record.add("3"); });
  lane->close();
  lane->close();  // a second close changes nothing
  auto witness = std::make_shared<int>(0);
  lane->post([&, witness] { record.add("4"); });
  // Checked while the first task still blocks the lane, so the late task was destroyed by post
  // itself and not when the lane ended.
  EXPECT_EQ(witness.use_count(), 1) << "posted after close: destroyed unrun";
  gate.open.set_value();
  lane->close_and_join();
  // The worker has been joined, so the record is complete and now() needs no waiting.
  EXPECT_EQ(record.now(), (std::vector<std::string>{"1:kolvo-client", "2", "3"}));
}

TEST(LaneTest, AThrowingTaskIsLoggedWithTheLaneNameAndTheNextRuns) {
  test_support::CapturedLog logs(log::LevelFilter::trace);
  // This name has 19 characters, so a label read back from the system would come out cut to 15.
  auto lane = Lane::start("kolvo-sheet-flatten").value();
  Record record;
  lane->post([] { throw std::runtime_error("sheet gone"); });
  lane->post([&] { record.add(log::thread_label()); });
  // The full name is kept for the logs even past the system's 15-byte limit.
  ASSERT_EQ(record.wait_for(1), std::vector<std::string>{"kolvo-sheet-flatten"});
  lane.reset();  // the last reference: closes and joins
  EXPECT_TRUE(logs.contains(
      "ERROR [kolvo-sheet-flatten] lib_mirrow::panic: a task on kolvo-sheet-flatten panicked: sheet gone"));
}

TEST(LaneTest, TasksOfOneLaneNeverOverlapWhileLanesRunSideBySide) {
  auto a = Lane::start("kolvo-client").value();
  auto b = Lane::start("kolvo-client-writes").value();
  Executor to_a = lane_executor(a);
  Executor to_b = lane_executor(b);
  std::atomic<int> inside_a{0};
  std::atomic<bool> overlapped{false};
  // Needs no lock: lane a runs its tasks one at a time, and the test reads the vector only after
  // close_and_join.
  std::vector<int> order;
  std::promise<void> b_ran;
  Gate gate;
  to_a([&] { gate.opened.wait_for(60s); });  // a is busy until b has run
  for (int i = 0; i < 100; ++i) {
    to_a([&, i] {
      // fetch_add returns the value from before, so anything but 0 means that another task was
      // inside at the same moment.
      if (inside_a.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      inside_a.fetch_sub(1);
    });
  }
  to_b([&] { b_ran.set_value(); });
  // Lane a is still held by the gate here, so b can only have run on a worker of its own. With a
  // shared worker this wait would fail after 30 s, before the gate's own 60 s run out.
  EXPECT_EQ(b_ran.get_future().wait_for(30s), std::future_status::ready);
  gate.open.set_value();
  a->close_and_join();
  b->close_and_join();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(LaneTest, ALaneDroppedByItsOwnTaskIsJoinedAtShutDown) {
  auto lane = Lane::start("kolvo-client-quick").value();
  std::promise<void> done;
  // Taken first because the capture below moves lane away, and the call still needs a way to reach
  // the object.
  Lane* raw = lane.get();
  // The task owns the last reference, so the lane ends on its own worker.
  raw->post([owned = std::move(lane), &done]() mutable {
    // A thread cannot join itself, so the lane's end parks its worker here. The
    // join_deferred_threads call below collects it before the test returns.
    owned.reset();
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(30s), std::future_status::ready);
  join_deferred_threads();
}

}  // namespace
}  // namespace kolvo::service
