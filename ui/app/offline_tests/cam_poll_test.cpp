// The CAM tool poll's thread: each round posts the pane's library fetch to
// the Qt thread, a stop wakes its wait at once and joins it, and a pane
// that is gone ends the rounds.
#include "ui/app/cam_poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "service/deferred_join.h"
#include "tests/support/temp_folder.h"
#include "ui/app/testing/test_model.h"

namespace kolvo::ui {
namespace cam_poll_test {

using namespace std::chrono_literals;

const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

TEST(CamToolPoll, AStopWakesTheSevenSecondWaitAndJoins) {
  test_support::TempFolder folder;
  {
    testing::TestModel t(kNowhere, folder.path());
    Result<std::unique_ptr<CamToolPoll>> poll = CamToolPoll::start(t.model->export_pane, t.ui.executor());
    ASSERT_TRUE(poll) << poll.error().message;
    std::this_thread::sleep_for(50ms);
    const auto begun = std::chrono::steady_clock::now();
    (*poll)->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s) << "the stop waited out the period";
    EXPECT_EQ((*poll)->rounds(), 0u);
    (*poll)->stop();  // a second stop does nothing
    EXPECT_EQ(t.ui.queued(), 0u);
  }
  service::join_deferred_threads();
}

TEST(CamToolPoll, EachRoundAsksForTheLibraryUntilThePaneIsGone) {
  test_support::TempFolder folder;
  std::unique_ptr<CamToolPoll> poll;
  {
    testing::TestModel t(kNowhere, folder.path());
    Result<std::unique_ptr<CamToolPoll>> started = CamToolPoll::start(t.model->export_pane, t.ui.executor(), 10ms);
    ASSERT_TRUE(started) << started.error().message;
    poll = std::move(*started);
    // A round posts the fetch; the Qt thread starts it.
    ASSERT_TRUE(t.ui.run_until([&] {
      std::lock_guard guard(t.model->export_pane->lock);
      return t.model->export_pane->tools_fetch_in_flight;
    }, 10s));
    EXPECT_GE(poll->rounds(), 1u);
  }
  // The model and its pane are gone: the rounds end by themselves.
  std::this_thread::sleep_for(100ms);
  const std::size_t rounds = poll->rounds();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(poll->rounds(), rounds);
  poll->stop();
  service::join_deferred_threads();
}

}  // namespace cam_poll_test
}  // namespace kolvo::ui
