// The allocator's trim thread: it works while it lives and is joined at
// once when it goes, however long its period.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/memory.h"

namespace kolvo::app {
namespace {

using namespace std::chrono_literals;

TEST(MemoryTrim, GoesAtOnceWhateverItsPeriodAndTrimsWhileFreedMemoryComesAndGoes) {
  tune_allocator();
  for (const std::chrono::milliseconds period : {std::chrono::milliseconds(1), std::chrono::milliseconds(1h)}) {
    const auto made = std::chrono::steady_clock::now();
    {
      MemoryTrim trim(period);
      // Large and small blocks freed from another thread while the trims run.
      std::thread churn([] {
        for (int round = 0; round < 20; ++round) {
          std::vector<std::unique_ptr<char[]>> blocks;
          for (int i = 0; i < 64; ++i) blocks.push_back(std::make_unique<char[]>(i % 2 == 0 ? 4096 : 2 << 20));
          std::this_thread::sleep_for(1ms);
        }
      });
      churn.join();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - made, 30s) << "the trim thread was not stopped by its end";
  }
}

}  // namespace
}  // namespace kolvo::app
