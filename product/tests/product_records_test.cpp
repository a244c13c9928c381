/*
 * Checks that a FoldFrame built from a Frame3 keeps its origin and three axes, and that setting
 * drawn-in names swaps the list while root and origin stay.
 */
#include "product/product_records.h"

#include <gtest/gtest.h>

namespace kolvo::product {
namespace product_records_test {

using part::FoldFrame;
using part::Frame3;

TEST(FoldFrame, TakesTheFrameAndReplacesItsDrawnInNames) {
  const Frame3 frame{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  FoldFrame fold = part::fold_frame_from_points("base", frame);
  EXPECT_EQ(fold.root, "base");
  EXPECT_TRUE(fold.drawn_in.empty());
  EXPECT_EQ(fold.origin, frame.origin);
  EXPECT_EQ(fold.u, frame.u);
  EXPECT_EQ(fold.v, frame.v);
  EXPECT_EQ(fold.w, frame.w);

  fold = part::with_drawn_in(std::move(fold), {"lid", "side"});
  // The second list is the shorter one, so a lid or side left over would show.
  fold = part::with_drawn_in(std::move(fold), {"front"});
  EXPECT_EQ(fold.drawn_in, (std::vector<std::string>{"front"}));
  EXPECT_EQ(fold.root, "base");
  EXPECT_EQ(fold.origin, frame.origin);
}

}  // namespace
}  // namespace kolvo::product
