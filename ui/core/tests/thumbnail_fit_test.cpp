#include "ui/core/thumbnail_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace kolvo::ui {
namespace thumbnail_fit_test {

TEST(ThumbnailFitTest, FitsTheBoundsInsideTheMarginCentred) {
  const struct {
    std::array<double, 4> bounds;
    ThumbnailFit fit;
  } cases[] = {
      // Wider than the area: the width decides, the height is centred.
      {{0, 0, 100, 50}, {3.8, 8, 63}},
      {{10, -20, 100, 50}, {3.8, 8 - 38, 63 + 76}},
      // Taller: the height decides, the width is centred.
      {{0, 0, 50, 100}, {3.0, 8 + (380 - 150) / 2.0, 8}},
  };
  for (const auto& c : cases) {
    const ThumbnailFit fit = thumbnail_fit(396, 316, 8, c.bounds);
    EXPECT_NEAR(fit.scale, c.fit.scale, 1e-12);
    EXPECT_NEAR(fit.x, c.fit.x, 1e-9);
    EXPECT_NEAR(fit.y, c.fit.y, 1e-9);
  }
}

TEST(ThumbnailFitTest, OneSideOfNoSizeLeavesTheScaleToTheOther) {
  const struct {
    std::array<double, 4> bounds;
    ThumbnailFit fit;
  } cases[] = {
      {{0, 0, 42, 21}, {2, 8, 29}},
      // Width 0: the height alone decides, and the line sits in the middle.
      {{0, 0, 0, 10}, {8.4, 50, 8}},
      {{0, 0, 84, 0}, {1, 8, 50}},
      // Neither side: scale 1, the corner in the middle.
      {{0, 0, 0, 0}, {1, 50, 50}},
      {{5, -5, 0, 0}, {1, 45, 55}},
  };
  for (const auto& c : cases) {
    const ThumbnailFit fit = thumbnail_fit(100, 100, 8, c.bounds);
    EXPECT_NEAR(fit.scale, c.fit.scale, 1e-12) << c.bounds[2] << " x " << c.bounds[3];
    EXPECT_NEAR(fit.x, c.fit.x, 1e-9) << c.bounds[2] << " x " << c.bounds[3];
    EXPECT_NEAR(fit.y, c.fit.y, 1e-9) << c.bounds[2] << " x " << c.bounds[3];
  }
}

TEST(ThumbnailFitTest, BoundsNotFourNumbersLongPutTheOriginInTheMiddle) {
  const std::array<double, 3> three{0, 0, 100};
  const std::array<double, 5> five{0, 0, 100, 50, 1};
  EXPECT_EQ(thumbnail_fit(100, 60, 8, three), (ThumbnailFit{1, 50, 30}));
  EXPECT_EQ(thumbnail_fit(100, 60, 8, five), (ThumbnailFit{1, 50, 30}));
  EXPECT_EQ(thumbnail_fit(100, 60, 8, std::span<const double>()), (ThumbnailFit{1, 50, 30}));
}

TEST(ThumbnailFitTest, AHeightThatGivesNoNumberLeavesTheScaleToTheWidth) {
  const double infinity = std::numeric_limits<double>::infinity();
  // An infinite room over an infinite height is not a number: the width decides.
  const std::array<double, 4> bounds{0, 0, 50, infinity};
  EXPECT_EQ(thumbnail_fit(100, infinity, 8, bounds).scale, 84.0 / 50.0);
}

}  // namespace thumbnail_fit_test
}  // namespace kolvo::ui
