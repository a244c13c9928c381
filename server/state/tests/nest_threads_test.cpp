// The nest threads' owner: threads named and joined, finished ones reaped,
// closing cancels and joins the running ones, a refused start drops its work.
#include "server/state/nest_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kolvo::server {
namespace nest_threads_test {

using namespace std::chrono_literals;

// Runs until its token is cancelled (bounded at 20 s so a broken close fails, not hangs).
void wait_for_cancel(const CancelToken& token, std::atomic<int>& finished) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!token.is_cancelled() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  ++finished;
}

TEST(NestThreads, CloseCancelsAndJoinsEveryRunningThread) {
  NestThreads threads;
  std::atomic<int> finished = 0;
  std::vector<CancelToken> tokens(3);
  for (int i = 0; i < 3; ++i) {
    const CancelToken token = tokens[i];
    ASSERT_TRUE(threads.start("kolvo-nest-" + std::to_string(i + 1), token,
                              [token, &finished] { wait_for_cancel(token, finished); }));
  }
  EXPECT_EQ(threads.count(), 3u);
  threads.close();
  EXPECT_EQ(finished.load(), 3);  // joined, not left behind
  EXPECT_EQ(threads.count(), 0u);
  for (const CancelToken& token : tokens) EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(threads.closed());
  bool ran = false;
  const Status refused = threads.start("kolvo-nest-4", CancelToken(), [&ran] { ran = true; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the server is stopping");
  threads.close();  // again: nothing
  EXPECT_FALSE(ran);
}

TEST(NestThreads, FinishedThreadsAreJoinedByLaterStartsAndAThrowIsCaught) {
  NestThreads threads;
  std::atomic<int> done = 0;
  ASSERT_TRUE(threads.start("kolvo-nest-1", CancelToken(), [&done] {
    ++done;
    throw std::runtime_error("boom");
  }));
  // Fifty short nests one after another: the finished ones do not pile up.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(threads.start("kolvo-nest-" + std::to_string(i + 2), CancelToken(), [&done] { ++done; }));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_LT(threads.count(), 50u);
  threads.close();
  EXPECT_EQ(done.load(), 51);
}

TEST(NestThreads, AGateRefusalStartsNothing) {
  NestThreads threads;
  int calls = 0;
  threads.set_start_gate([&calls](std::string_view name) -> Status {
    ++calls;
    if (name == "kolvo-nest-2") return fail("Resource temporarily unavailable");
    return ok();
  });
  std::atomic<int> ran = 0;
  EXPECT_TRUE(threads.start("kolvo-nest-1", CancelToken(), [&ran] { ++ran; }));
  const Status refused = threads.start("kolvo-nest-2", CancelToken(), [&ran] { ran += 10; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Resource temporarily unavailable");
  threads.close();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace kolvo::server
