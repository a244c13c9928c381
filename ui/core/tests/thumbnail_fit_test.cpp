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

TEST(ThumbnailFitTest, NothingToFitAnswersTheIdentity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::array<double, 4> flat{0, 0, 100, 0}, thin{0, 0, 0, 50}, odd{0, 0, nan, 50};
  const std::array<double, 3> short_bounds{0, 0, 100};
  EXPECT_EQ(thumbnail_fit(396, 316, 8, flat), ThumbnailFit{});
  EXPECT_EQ(thumbnail_fit(396, 316, 8, thin), ThumbnailFit{});
  EXPECT_EQ(thumbnail_fit(396, 316, 8, odd), ThumbnailFit{});
  EXPECT_EQ(thumbnail_fit(396, 316, 8, short_bounds), ThumbnailFit{});
  // An area no larger than its margins has no room at all.
  const std::array<double, 4> fine{0, 0, 100, 50};
  EXPECT_EQ(thumbnail_fit(16, 316, 8, fine), ThumbnailFit{});
}

}  // namespace thumbnail_fit_test
}  // namespace kolvo::ui
