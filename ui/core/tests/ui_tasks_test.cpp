#include "ui/core/ui_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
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
