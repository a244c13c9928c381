#include "base/cancellation.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <thread>

namespace kolvo {
namespace cancellation_test {

// Each test leaves the slot of the test thread as it found it (empty).
class CancellationTest : public ::testing::Test {
 protected:
  void TearDown() override { set_current_token(std::nullopt); }
};

TEST_F(CancellationTest, AnEmptySlotIsNeverCancelled) {
  CancelToken elsewhere;
  elsewhere.cancel();
  EXPECT_FALSE(current_token_cancelled());
  EXPECT_FALSE(current_cancel_token().has_value());
  bool ran = false;
  run_with_token(nullptr, [&] {
    ran = true;
    EXPECT_FALSE(current_token_cancelled());
  });
  EXPECT_TRUE(ran);
}

TEST_F(CancellationTest, ATokenCancelledBeforeTheWorkFailsTheFirstCheck) {
  CancelToken token;
  token.cancel();
  token.cancel();  // a second cancel is the same as one
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_TRUE(run_with_token(&token, [] { return current_token_cancelled(); }));
  EXPECT_FALSE(current_token_cancelled());
}

TEST_F(CancellationTest, CopiesShareOneFlagAndACancelReachesRunningWork) {
  CancelToken token;
  CancelToken copy = token;
  EXPECT_EQ(copy, token);
  EXPECT_FALSE(CancelToken() == token);
  run_with_token(&token, [&] {
    EXPECT_FALSE(current_token_cancelled());
    copy.cancel();
    EXPECT_TRUE(current_token_cancelled());
  });
}

TEST_F(CancellationTest, NestedCallsRestoreInReverseOrderAlsoOnThrow) {
  CancelToken outer;
  CancelToken inner;
  inner.cancel();
  set_current_token(outer);
  try {
    run_with_token(&inner, [&] {
      EXPECT_EQ(current_cancel_token(), inner);
      run_with_token(std::optional<CancelToken>{}, [] {});  // no token: slot untouched
      EXPECT_EQ(current_cancel_token(), inner);
      CancelToken innermost;
      run_with_token(&innermost, [&] {
        EXPECT_EQ(current_cancel_token(), innermost);
        throw std::runtime_error("panic in the work");
      });
    });
    FAIL() << "the exception should have passed through";
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(current_cancel_token(), outer);
  EXPECT_FALSE(current_token_cancelled());

  int value = run_with_token(&inner, [] { return 7; });
  EXPECT_EQ(value, 7);
  EXPECT_EQ(current_cancel_token(), outer);
}

TEST_F(CancellationTest, SlotsArePerThread) {
  CancelToken token;
  token.cancel();
  set_current_token(token);
  bool seen_in_other_thread = true;
  std::thread([&] { seen_in_other_thread = current_token_cancelled(); }).join();
  EXPECT_FALSE(seen_in_other_thread);
  EXPECT_TRUE(current_token_cancelled());
}

TEST_F(CancellationTest, WorkersClaimEveryItemOnceAndSeeTheSpawningToken) {
  for (std::size_t workers : {1u, 2u, 4u}) {
    std::vector<int> items{10, 11, 12, 13};
    CancelToken token;
    set_current_token(token);
    const std::optional<CancelToken> handed = current_cancel_token();
    std::atomic<std::size_t> next{0};
    std::atomic<int> calls{0};
    WorkResults<std::pair<int, bool>> results;
    auto fn = [&](int& item) {
      ++calls;
      return std::pair{item * 2, current_cancel_token() == handed};
    };
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&] { drain_work_items(next, std::span<int>(items), fn, results, handed); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls.load(), 4);
    auto sorted = results.take_sorted();
    ASSERT_EQ(sorted.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(sorted[i].first, i);
      EXPECT_EQ(sorted[i].second.first, items[i] * 2);
      EXPECT_TRUE(sorted[i].second.second) << "item " << i << " ran without the spawning token";
    }
  }
}

TEST_F(CancellationTest, AThrowingItemLeavesTheLoopWithTheSlotRestored) {
  std::vector<int> items{1, 2, 3};
  std::atomic<std::size_t> next{0};
  WorkResults<int> results;
  auto fn = [](int& item) {
    if (item == 2) throw std::runtime_error("item failed");
    return item;
  };
  CancelToken token;
  const std::optional<CancelToken> handed = token;
  EXPECT_THROW(drain_work_items(next, std::span<int>(items), fn, results, handed), std::runtime_error);
  EXPECT_FALSE(current_cancel_token().has_value());
  auto sorted = results.take_sorted();
  ASSERT_EQ(sorted.size(), 1u);
  EXPECT_EQ(sorted[0].second, 1);
}

TEST_F(CancellationTest, AChildIsCancelledWithItsParentButNotTheOtherWay) {
  CancelToken grand;
  const CancelToken parent = CancelToken::child_of(grand);
  const CancelToken child = CancelToken::child_of(parent);
  const CancelToken sibling = CancelToken::child_of(parent);
  EXPECT_FALSE(child == parent);
  child.cancel();
  EXPECT_TRUE(child.is_cancelled());
  EXPECT_FALSE(parent.is_cancelled());
  EXPECT_FALSE(sibling.is_cancelled());
  // A cancel two levels up reaches every descendant, copies included.
  const CancelToken copy = sibling;
  grand.cancel();
  EXPECT_TRUE(parent.is_cancelled());
  EXPECT_TRUE(copy.is_cancelled());
  // No parent: a fresh token of its own.
  const CancelToken orphan = CancelToken::child_of(std::nullopt);
  EXPECT_FALSE(orphan.is_cancelled());
}

}  // namespace
}  // namespace kolvo
