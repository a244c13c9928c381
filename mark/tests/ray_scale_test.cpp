#include "mark/ray_scale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "geometry/measures.h"
#include "mark_base/line_font.h"

namespace kolvo::mark {
namespace ray_scale_test {

using geometry::Point;
using mark_base::ArtRecord;
using mark_base::line_font;
using mark_base::line_text_width;
using mark_base::number_label_radius;

std::size_t tick_count(const ArtRecord& art) {
  std::size_t n = 0;
  for (std::int32_t token : art.path_tokens) n += token == -1 ? 1 : 0;
  return n;
}

TEST(RayScale, SetSquareHypotenuse) {
  auto art = draw_ray_scale(3, {0, 0}, {100, 0}, {0, 100});
  ASSERT_TRUE(art) << art.error().message;
  // 0 ... 90 and 360 again on top of 0; the ticks come first.
  ASSERT_EQ(tick_count(*art), 92u);
  for (std::size_t k = 0; k < 92; ++k) EXPECT_EQ(art->path_tokens[k], -1) << k;
  struct Tick {
    std::size_t index;
    double degree;
    double length;
  };
  for (Tick t : {Tick{0, 0, 4}, Tick{1, 1, 1.5}, Tick{5, 5, 2.5}, Tick{45, 45, 2.5}, Tick{90, 90, 4},
                 Tick{91, 0, 4}}) {
    const auto& v = art->paths[t.index].vertices;
    ASSERT_EQ(v.size(), 2u);
    // The tick starts where the ray of its degree meets x + y = 100.
    const double a = t.degree * std::numbers::pi / 180;
    const double lambda = 100 / (std::cos(a) + std::sin(a));
    EXPECT_NEAR(v[0].x, lambda * std::cos(a), 1e-9) << t.degree;
    EXPECT_NEAR(v[0].y, lambda * std::sin(a), 1e-9) << t.degree;
    EXPECT_NEAR(geometry::distance(v[0], v[1]), t.length, 1e-9) << t.degree;
    // ... and points toward the centre.
    EXPECT_LT(v[1].x + v[1].y, 100) << t.degree;
  }
  // Eleven labels ("0" ... "90", "360"), each with one degree sign, all on the
  // centre's side of the edge and clear of the ticks.
  EXPECT_EQ(art->polygons.size(), 11u);
  std::set<std::int32_t> glyph_tokens;
  for (std::size_t i = 92; i < art->paths.size(); ++i) {
    glyph_tokens.insert(art->path_tokens[i]);
    for (Point p : art->paths[i].vertices) EXPECT_LT(p.x + p.y, 100 - 4 * std::sqrt(0.5)) << i;
  }
  EXPECT_FALSE(glyph_tokens.contains(-1));
  for (const auto& sign : art->polygons) {
    const auto& b = sign.bounds();
    EXPECT_NEAR(b.max_x - b.min_x, 2 * 0.18 * 3, 1e-6);
  }
  // The 0 label's box is centred r + 5 from its tick, along the inward normal;
  // its degree sign stands at (W + 0.33 h, 0.82 h) within the box.
  const double h = 3;
  const double r = number_label_radius(h);
  const double w = line_text_width(line_font(), "0", h);
  const auto& sign = art->polygons[0].bounds();
  const Point sign_centre{(sign.min_x + sign.max_x) / 2, (sign.min_y + sign.max_y) / 2};
  const Point box_centre{sign_centre.x - w - 0.33 * h + (w + 0.51 * h) / 2, sign_centre.y - 0.82 * h + h / 2};
  EXPECT_NEAR(box_centre.x, 100 - (r + 5) * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(box_centre.y, -(r + 5) * std::sqrt(0.5), 1e-9);
}

TEST(RayScale, SegmentsThatNoRayCrosses) {
  // Through the centre, a point, and a segment behind the centre's rays.
  for (auto [from, to] : {std::pair<Point, Point>{{0, 0}, {50, 50}}, {{-10, -10}, {20, 20}}, {{5, 5}, {5, 5}}}) {
    auto art = draw_ray_scale(3, {0, 0}, from, to);
    ASSERT_TRUE(art) << art.error().message;
    EXPECT_TRUE(art->empty());
  }
}

TEST(RayScale, EndPointsOnRaysAndLabelHeightFaults) {
  // Both ends exactly on the rays of 0 and 90 degrees: both ticks drawn.
  auto square = draw_ray_scale(2, {0, 0}, {10, 0}, {0, 10});
  ASSERT_TRUE(square);
  EXPECT_EQ(tick_count(*square), 92u);

  // A label height of 0 fails as soon as a label is due ...
  auto flat = draw_ray_scale(0, {0, 0}, {100, 0}, {0, 100});
  ASSERT_FALSE(flat);
  EXPECT_THAT(flat.error().message, testing::HasSubstr("radius must be > 0, got 0"));
  // ... but not when no multiple of ten is crossed (degrees 2, 3 and 4 here).
  auto narrow = draw_ray_scale(0, {0, 0}, {100, 2}, {100, 7});
  ASSERT_TRUE(narrow) << narrow.error().message;
  EXPECT_EQ(tick_count(*narrow), 3u);
  EXPECT_EQ(narrow->paths.size(), 3u);
}

}  // namespace
}  // namespace kolvo::mark
