// A subscription started on a lane whose hand-over to the Qt thread is
// dropped unrun, as every queued UI task is once the window closes: its
// threads still end when the server goes, instead of reconnecting to it
// until the program's exit gives up on them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/deferred_join.h"
#include "ui/app/shell/current_design.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace started_subscription_test {

using namespace std::chrono_literals;

TEST(StartedSubscription, AHandOverDroppedUnrunStopsTheStream) {
  test_server::Served served;
  ASSERT_TRUE(served.server);
  // The Qt thread's queue: held until the application goes, then destroyed
  // unrun.
  auto queue = std::make_shared<std::vector<service::Task>>();
  auto queue_lock = std::make_shared<std::mutex>();
  auto held = std::make_shared<const service::Executor>([queue, queue_lock](service::Task task) {
    std::lock_guard guard(*queue_lock);
    queue->push_back(std::move(task));
  });
  start_current_design_subscription(served.client(), {}, held, std::nullopt);
  // The server goes first, as it does after the window: the stream starts
  // reconnecting, then its hand-over is destroyed with the queue.
  served.server.reset();
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard guard(*queue_lock);
    // The hand-over, and any event the stream passed on before the server went.
    ASSERT_GE(queue->size(), 1u);
    queue->clear();
  }
  auto joined = std::async(std::launch::async, [] { return service::join_deferred_threads(5s); });
  ASSERT_EQ(joined.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(joined.get().empty()) << "a stream thread is still running";
}

}  // namespace started_subscription_test
}  // namespace kolvo::ui
