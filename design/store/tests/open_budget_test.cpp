#include "design/store/open_budget.h"

#include <gtest/gtest.h>

namespace kolvo::design::store {
namespace open_budget_test {

// An item repaired alone charges a budget of its own; its charges join the
// open's as one, or not at all: each image counted once across both, and
// nothing taken when the sum would pass a limit.
TEST(OpenBudget, AnotherBudgetsDecalChargesJoinWholeOrNotAtAll) {
  OpenLimits limits;
  limits.decal_segments = 100;
  limits.decal_pixels = 1000;
  OpenBudget open(limits);
  EXPECT_FALSE(open.has_decal_charges());
  ASSERT_TRUE(open.take_decal_segments(40));
  ASSERT_TRUE(open.take_decal_image(1, 600));
  EXPECT_TRUE(open.has_decal_charges());

  OpenBudget alone(limits);
  ASSERT_TRUE(alone.take_decal_segments(50));
  ASSERT_TRUE(alone.take_decal_image(1, 600));  // already charged to the open: free there
  ASSERT_TRUE(alone.take_decal_image(2, 300));
  EXPECT_FALSE(alone.take_decal_segments(60));  // refused alone, and counted so
  EXPECT_EQ(alone.decal_refusals, 1u);
  ASSERT_TRUE(open.take_decals_of(alone));
  EXPECT_EQ(open.decal_segments, 90u);
  EXPECT_EQ(open.decal_pixels, 900u);
  EXPECT_EQ(open.decal_refusals, 1u);

  OpenBudget past(limits);
  ASSERT_TRUE(past.take_decal_segments(20));  // 90 + 20 passes 100
  ASSERT_TRUE(past.take_decal_image(3, 50));
  EXPECT_FALSE(open.take_decals_of(past));
  EXPECT_EQ(open.decal_segments, 90u);
  EXPECT_EQ(open.decal_pixels, 900u);
  EXPECT_TRUE(open.take_decal_image(3, 50)) << "the refused image was not charged";
  OpenBudget too_bright(limits);
  ASSERT_TRUE(too_bright.take_decal_image(4, 100));  // 950 + 100 passes 1000
  EXPECT_FALSE(open.take_decals_of(too_bright));
  EXPECT_EQ(open.decal_pixels, 950u);
}

// A refused decal's sentence gives its own edges and those taken before it,
// so that the refusals of a design past its budget read apart; a decal that
// fills the budget exactly still fits, and one edge more does not.
TEST(OpenBudget, ARefusedDecalSaysItsEdgesAndWhatWasTakenBeforeIt) {
  OpenLimits limits;
  limits.decal_segments = 100;
  OpenBudget open(limits);
  ASSERT_TRUE(open.take_decal_segments(70));
  Status refused = open.take_decal_segments(31);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "the design's decals would come to more than 100 segments: this one has 31, and those drawn before it 70");
  Status again = open.take_decal_segments(45);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message,
            "the design's decals would come to more than 100 segments: this one has 45, and those drawn before it 70")
      << "a refusal takes nothing";
  EXPECT_TRUE(open.take_decal_segments(30));
  EXPECT_EQ(open.decal_segments, 100u);
  EXPECT_EQ(open.decal_refusals, 2u);
}

}  // namespace open_budget_test
}  // namespace kolvo::design::store
