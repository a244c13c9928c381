// The program's exit path with a thread parked for a deferred join, run in a
// child process each: a thread that ends is joined and the process exits 0
// through the normal exit (static destructors and the leak check included);
// a thread that outlives the bound is named in the log and the process still
// exits 0, never through std::terminate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>

#include "app/entry.h"
#include "base/log.h"
#include "service/deferred_join.h"

namespace kolvo::app {
namespace {

using namespace std::chrono_literals;

struct SelfParked {
  std::thread handle;
  std::latch handed{1};
  std::latch parked{1};
};

// Starts a thread named `name` that parks its own handle and then runs `rest`;
// returns once the handle is parked.
template <class Rest>
void park_a_thread(const std::string& name, Rest rest) {
  auto state = std::make_shared<SelfParked>();
  state->handle = std::thread([state, name, rest] {
    log::set_thread_name(name);
    state->handed.wait();
    service::join_or_defer(state->handle);
    state->parked.count_down();
    rest();
  });
  state->handed.count_down();
  state->parked.wait();
}

class ExitJoin : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ExitJoin, AParkedThreadIsJoinedAndTheProgramExitsNormally) {
  EXPECT_EXIT(
      {
        log::replace_logger_for_testing(std::make_unique<log::Logger>("kolvo"));
        log::set_max_level(log::LevelFilter::info);
        park_a_thread("kolvo-exit-probe", [] { std::this_thread::sleep_for(100ms); });
        const int status = finish_program(0, 10s);
        std::exit(status == 0 && service::parked_thread_count() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ExitJoin, AThreadOutlivingTheBoundIsNamedAndTheProgramStillExits) {
  EXPECT_EXIT(
      {
        log::replace_logger_for_testing(std::make_unique<log::Logger>("kolvo"));
        log::set_max_level(log::LevelFilter::info);
        // Ends long after the bound, and long before the test's own limit.
        park_a_thread("kolvo-stuck-probe", [] { std::this_thread::sleep_for(60s); });
        std::exit(finish_program(0, 200ms) == 0 ? 4 : 5);  // finish_program must not return here
      },
      ::testing::ExitedWithCode(0),
      "ERROR \\[main\\] kolvo::app: the thread kolvo-stuck-probe was still running 200 ms after the program's end; "
      "the program ends without it");
}

TEST_F(ExitJoin, TheStatusOfTheModeIsKeptWhenAThreadOutlivesTheBound) {
  EXPECT_EXIT(
      {
        park_a_thread("kolvo-stuck-probe", [] { std::this_thread::sleep_for(60s); });
        (void)finish_program(1, 50ms);
        std::exit(6);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace kolvo::app
