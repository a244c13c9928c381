/*
 * Exercises cancel tokens and the per-thread slot that holds the current one. run_with_token puts
 * a token in the slot for the length of a call and then restores what was there, so code deep in
 * the work can ask current_token_cancelled without being handed a token. Copies of a token share
 * its flag, while a child has its own flag and also follows its parent.
 */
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
  // This token is cancelled but never put in the slot, so the check on this thread must not notice
  // it.
  CancelToken elsewhere;
  elsewhere.cancel();
  EXPECT_FALSE(current_token_cancelled());
  EXPECT_FALSE(current_cancel_token().has_value());
  bool ran = false;
  // A null token pointer means no token, and the work still runs.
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
  // Equality is identity, not state: both tokens are uncancelled here and still differ.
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
      // Having no token leaves the enclosing one in force rather than clearing the slot, so the
      // inner token is still current afterwards.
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
  // The throw unwound two levels, innermost and then inner, and each put back what it had found.
  EXPECT_EQ(current_cancel_token(), outer);
  EXPECT_FALSE(current_token_cancelled());

  // A cancelled token does not stop the work from being called; the work has to check for itself,
  // and its return value is passed through.
  int value = run_with_token(&inner, [] { return 7; });
  EXPECT_EQ(value, 7);
  EXPECT_EQ(current_cancel_token(), outer);
}

TEST_F(CancellationTest, SlotsArePerThread) {
  CancelToken token;
  token.cancel();
  set_current_token(token);
  // Starts as true so that the check below passes only if the other thread really wrote false.
  bool seen_in_other_thread = true;
  std::thread([&] { seen_in_other_thread = current_token_cancelled(); }).join();
  EXPECT_FALSE(seen_in_other_thread);
  EXPECT_TRUE(current_token_cancelled());
}

TEST_F(CancellationTest, AChildIsCancelledWithItsParentButNotTheOtherWay) {
  CancelToken grand;
  const CancelToken parent = CancelToken::child_of(grand);
  const CancelToken child = CancelToken::child_of(parent);
  const CancelToken sibling = CancelToken::child_of(parent);
  EXPECT_FALSE(child == parent);
  // Cancelling goes downwards only: neither the parent nor the sibling under it may see this.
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
