#include "ui/core/ui_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/captured_log.h"

namespace kolvo::ui {
namespace ui_tasks_test {

// Stands in for the Qt side: counts wakes, and the test drains by hand where
// the event loop would.
std::atomic<int> wakes{0};
void count_wake() { ++wakes; }

class UiTaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    close_ui_tasks();
    wakes = 0;
    install_ui_wake(&count_wake);
  }
  void TearDown() override { close_ui_tasks(); }
};

TEST_F(UiTaskQueueTest, ABurstOfPostsFromOtherThreadsCostsOneWakeAndRunsInPostingOrder) {
  std::vector<std::string> ran;
  std::thread worker([&] {
    for (const char* name : {"a", "b", "c"}) post_ui_task([&ran, name] { ran.emplace_back(name); });
  });
  worker.join();
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(ran.empty()) << "a post never runs its task inside the call";
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  // The next post starts a new burst.
  post_ui_task([&ran] { ran.emplace_back("d"); });
  EXPECT_EQ(wakes, 2);
  run_ui_tasks();
  EXPECT_EQ(ran.back(), "d");
}

TEST_F(UiTaskQueueTest, EachThreadsPostsKeepTheirOrderAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::pair<int, int>> ran;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&ran, t] {
      for (int i = 0; i < kEach; ++i) post_ui_task([&ran, t, i] { ran.emplace_back(t, i); });
    });
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_EQ(wakes, 1);
  run_ui_tasks();
  ASSERT_EQ(ran.size(), std::size_t(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (auto [t, i] : ran) {
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

TEST_F(UiTaskQueueTest, ATaskPostedByARunningTaskWaitsForTheNextDrain) {
  std::vector<std::string> ran;
  post_ui_task([&ran] {
    ran.emplace_back("first");
    post_ui_task([&ran] { ran.emplace_back("posted by first"); });
  });
  post_ui_task([&ran] { ran.emplace_back("second"); });
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  // The post inside the drain found the queue empty and asked for its own wake.
  EXPECT_EQ(wakes, 2);
  run_ui_tasks();
  EXPECT_EQ(ran.back(), "posted by first");
  // A drain of an empty queue does nothing and asks for nothing.
  run_ui_tasks();
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_EQ(wakes, 2);
}

// A task that opens a dialog runs the event loop inside itself: the drains
// there run the tasks taken with it before those posted since, so answers
// keep their order across a dialog; a drain still runs only what it took.
TEST_F(UiTaskQueueTest, ADrainInsideATaskRunsTheTasksTakenWithItFirst) {
  std::vector<std::string> ran;
  post_ui_task([&ran] {
    ran.emplace_back("opens a dialog");
    post_ui_task([&ran] { ran.emplace_back("posted in the dialog"); });
    run_ui_tasks();  // the dialog's event loop
    post_ui_task([&ran] { ran.emplace_back("posted as the dialog closed"); });
    ran.emplace_back("dialog closed");
  });
  post_ui_task([&ran] { ran.emplace_back("posted before the dialog"); });
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"opens a dialog", "posted before the dialog", "posted in the dialog",
                                           "dialog closed"}));
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"opens a dialog", "posted before the dialog", "posted in the dialog",
                                           "dialog closed", "posted as the dialog closed"}));
  run_ui_tasks();
  EXPECT_EQ(ran.size(), 5u) << "nothing runs twice";
}

// A quit must not wait behind a backlog: it runs before everything not yet
// started, also what an outer drain took before a dialog opened, and urgent
// tasks keep their own order.
TEST_F(UiTaskQueueTest, AnUrgentTaskRunsAheadOfEveryTaskNotYetStarted) {
  std::vector<std::string> ran;
  post_ui_task([&ran] {
    ran.emplace_back("running");
    post_ui_task_first([&ran] { ran.emplace_back("quit"); });
    post_ui_task_first([&ran] { ran.emplace_back("quit again"); });
  });
  post_ui_task([&ran] { ran.emplace_back("queued before"); });
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"running", "quit", "quit again", "queued before"}));
  // The wake the urgent posts asked for finds nothing left.
  run_ui_tasks();
  EXPECT_EQ(ran.size(), 4u);

  ran.clear();
  const int before = wakes;
  post_ui_task([&ran] {
    ran.emplace_back("opens a dialog");
    post_ui_task_first([&ran] { ran.emplace_back("quit"); });
    run_ui_tasks();  // the dialog's event loop
  });
  post_ui_task([&ran] { ran.emplace_back("taken with the dialog's task"); });
  post_ui_task_first([&ran] { ran.emplace_back("urgent from the start"); });
  EXPECT_EQ(wakes, before + 1) << "an urgent post joins the burst's one wake";
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"urgent from the start", "opens a dialog", "quit",
                                           "taken with the dialog's task"}));
}

// However long the backlog, a drain hands the event loop back once its
// budget is spent (input, painting and the signal notifier run between
// drains) and asks for the wake that runs the rest, in order.
TEST_F(UiTaskQueueTest, ADrainStopsAtItsBudgetAndTheNextOneRunsTheRest) {
  constexpr int kTasks = 6;
  std::vector<int> ran;
  for (int i = 0; i < kTasks; ++i) {
    post_ui_task([&ran, i] {
      ran.push_back(i);
      std::this_thread::sleep_for(kUiDrainBudget / 2 + std::chrono::milliseconds(2));
    });
  }
  ASSERT_EQ(wakes, 1);
  run_ui_tasks();
  EXPECT_GE(ran.size(), 1u);
  EXPECT_LE(ran.size(), 2u) << "a drain ran far past its budget";
  EXPECT_EQ(wakes, 2) << "the rest asked for its own wake";
  int drains = 1;
  while (ran.size() < std::size_t(kTasks) && drains < 2 * kTasks) {
    // A post meanwhile joins the wake the cut drain sent.
    run_ui_tasks();
    ++drains;
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(wakes, drains) << "one wake for each drain, none left over";
  run_ui_tasks();
  EXPECT_EQ(wakes, drains);
}

// A post during a drain asks for the next wake itself: the drain that then
// runs out of budget sends none and still ends.
TEST_F(UiTaskQueueTest, ADrainOutOfBudgetAfterAPostMeanwhileEndsWithoutASecondWake) {
  std::vector<std::string> ran;
  post_ui_task([&ran] {
    ran.emplace_back("long");
    post_ui_task([&ran] { ran.emplace_back("posted meanwhile"); });
    std::this_thread::sleep_for(kUiDrainBudget + std::chrono::milliseconds(2));
  });
  post_ui_task([&ran] { ran.emplace_back("queued"); });
  run_ui_tasks();
  EXPECT_EQ(ran, std::vector<std::string>{"long"});
  EXPECT_EQ(wakes, 2);
  run_ui_tasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"long", "queued", "posted meanwhile"}));
  EXPECT_EQ(wakes, 2);
}

TEST_F(UiTaskQueueTest, AThrowingTaskIsLoggedAndTheTasksAfterItStillRun) {
  test_support::CapturedLog log;
  std::vector<std::string> ran;
  post_ui_task([] { throw std::runtime_error("the view was gone"); });
  post_ui_task([&ran] { ran.emplace_back("after"); });
  run_ui_tasks();
  EXPECT_EQ(ran, std::vector<std::string>{"after"});
  EXPECT_TRUE(log.contains("a UI task panicked: the view was gone")) << log.text();
  // The queue is still sound: the next burst wakes and runs.
  post_ui_task([&ran] { ran.emplace_back("later"); });
  run_ui_tasks();
  EXPECT_EQ(ran.back(), "later");
}

TEST_F(UiTaskQueueTest, TasksPostedWithoutAWakeWaitAndGetOneWhenTheWakeIsInstalled) {
  install_ui_wake(nullptr);
  int runs = 0;
  post_ui_task([&runs] { ++runs; });
  post_ui_task([&runs] { ++runs; });
  EXPECT_EQ(wakes, 0);
  EXPECT_EQ(runs, 0);
  install_ui_wake(&count_wake);
  EXPECT_EQ(wakes, 1) << "queued tasks must not be stranded by a wake lost before the application existed";
  run_ui_tasks();
  EXPECT_EQ(runs, 2);
}

TEST_F(UiTaskQueueTest, AfterCloseQueuedAndLaterTasksAreDestroyedUnrunUntilTheWakeReturns) {
  auto queued = std::make_shared<int>(0);
  auto later = std::make_shared<int>(0);
  std::weak_ptr<int> queued_alive = queued, later_alive = later;
  int runs = 0;
  post_ui_task([&runs, held = std::move(queued)] { ++runs; });
  close_ui_tasks();
  EXPECT_TRUE(queued_alive.expired()) << "the queued task is destroyed with the application";
  post_ui_task([&runs, held = std::move(later)] { ++runs; });
  EXPECT_TRUE(later_alive.expired()) << "a task posted after close is destroyed at once";
  run_ui_tasks();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(wakes, 1) << "no wake goes to a closed queue";
  // A new application opens the queue again.
  install_ui_wake(&count_wake);
  post_ui_task([&runs] { ++runs; });
  run_ui_tasks();
  EXPECT_EQ(runs, 1);
}

TEST_F(UiTaskQueueTest, ADestroyedTaskMayPostFromItsDestructor) {
  // A task's captures can post when they go (a view handle releasing its
  // last share); neither the close nor the drop may hold the lock then.
  struct PostsOnDestroy {
    std::shared_ptr<int> runs;
    ~PostsOnDestroy() {
      if (runs) post_ui_task([r = runs] { ++*r; });
    }
  };
  auto runs = std::make_shared<int>(0);
  auto posting = [&runs] {
    auto p = std::make_shared<PostsOnDestroy>();
    p->runs = runs;
    return [p] {};
  };
  post_ui_task(posting());
  close_ui_tasks();
  post_ui_task(posting());
  install_ui_wake(&count_wake);
  run_ui_tasks();
  EXPECT_EQ(*runs, 0);
}

TEST_F(UiTaskQueueTest, TheUiExecutorPostsToTheQueue) {
  service::Executor executor = ui_executor;
  int runs = 0;
  executor([&runs] { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(wakes, 1);
  run_ui_tasks();
  EXPECT_EQ(runs, 1);
}

}  // namespace ui_tasks_test
}  // namespace kolvo::ui
