#include "mark/sign/sign_finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mark_base/art_transform.h"
#include "mark/shapes.h"
#include "mark/sign/tests/sign_test_support.h"

namespace kolvo::mark {
namespace sign_finish_test {

using geometry::Polygon;
using mark_base::ArtRecord;
using mark_base::append_path_set;

// The play badge of the default award face: a rounded box with a triangle
// inside it, as two even-odd rings.
std::vector<Polygon> play_badge() {
  return {rounded_box_shape(24, 100, 72, 50, 14).value(),
          Polygon::create({{51.6, 135.5}, {51.6, 114.5}, {70.5, 125}}).value()};
}

ArtRecord finished(const std::vector<Polygon>& rings, Finish finish) {
  auto art = finish_ink(rings, finish);
  EXPECT_TRUE(art.has_value()) << (art ? "" : art.error().message);
  return art ? std::move(art).value() : ArtRecord{};
}

TEST(FinishInk, PlayBadgeInTheThreeFinishes) {
  const std::vector<Polygon> rings = play_badge();
  const ArtRecord solid = finished(rings, Finish::solid());
  EXPECT_EQ(solid.areas, rings);
  EXPECT_TRUE(solid.polygons.empty());
  EXPECT_EQ(solid.area_tokens, (std::vector<std::int32_t>{-1, -1}));

  const ArtRecord scored = finished(rings, Finish::outlined(0));
  EXPECT_EQ(scored.polygons, rings);
  EXPECT_TRUE(scored.areas.empty());

  const ArtRecord grooved = finished(rings, Finish::outlined(0.8));
  EXPECT_TRUE(grooved.polygons.empty());
  ASSERT_FALSE(grooved.areas.empty());
  // Inside the dark area (box minus triangle), and never farther than the
  // groove's width from an edge.
  const geometry::PolygonSet dark = test::even_odd_area(rings);
  EXPECT_LT(test::area_outside(grooved.areas, dark.polygons()), 1e-6);
  EXPECT_LE(test::farthest_from_edges(grooved.areas, rings), 0.8 + 1e-6);
  // Two grooves: one inside the box's edge, one round the triangle.
  std::size_t outer = 0;
  for (const Polygon& p : grooved.areas) outer += p.signed_area() > 0 ? 1 : 0;
  EXPECT_EQ(outer, 2u);
  const double box_perimeter = 2 * (72 - 28) + 2 * (50 - 28) + 2 * std::numbers::pi * 14;
  const double triangle_perimeter = 21 + 2 * std::hypot(18.9, 10.5);
  EXPECT_NEAR(test::area_of(grooved.areas), 0.8 * (box_perimeter + triangle_perimeter), 6.0);
}

TEST(FinishInk, AGrooveWiderThanAStrokeClearsIt) {
  // A dark bar 1 wide: a groove of 0.8 from both edges covers it whole.
  const std::vector<Polygon> bar{Polygon::rect(0, 0, 20, 1).value()};
  const ArtRecord grooved = finished(bar, Finish::outlined(0.8));
  EXPECT_NEAR(test::area_of(grooved.areas), 20, 1e-6);
  EXPECT_TRUE(finished({}, Finish::outlined(0.8)).empty());
  EXPECT_TRUE(finished({}, Finish::solid()).empty());
}

TEST(NestInkRings, OrientsByDepthAndGroupsByOutermostRing) {
  // A box holding a reversed hole that holds an island, and a second box apart.
  const std::vector<Polygon> rings{Polygon::rect(0, 0, 10, 10).value(), Polygon::rect(2, 2, 6, 6).value(),
                                   Polygon::rect(4, 4, 2, 2).value().reversed(),
                                   Polygon::rect(20, 0, 5, 5).value().reversed()};
  const auto regions = nest_ink_rings(rings);
  ASSERT_EQ(regions.size(), 2u);
  ASSERT_EQ(regions[0].size(), 3u);
  EXPECT_GT(regions[0][0].signed_area(), 0);
  EXPECT_LT(regions[0][1].signed_area(), 0);
  EXPECT_GT(regions[0][2].signed_area(), 0);
  ASSERT_EQ(regions[1].size(), 1u);
  EXPECT_GT(regions[1][0].signed_area(), 0);
}

TEST(FinishSign, MessageFinishedApartOnlyWhenTheFinishesDiffer) {
  SignCanvas canvas;
  canvas.dark = play_badge();
  canvas.message = {Polygon::rect(10, 10, 30, 5).value()};
  // Both 0.8: one list finished together.
  auto together = finish_sign(canvas, Finish::outlined(0.8), Finish::outlined(0.8));
  ASSERT_TRUE(together.has_value());
  std::vector<Polygon> all = canvas.dark;
  all.push_back(canvas.message[0]);
  EXPECT_EQ(*together, finished(all, Finish::outlined(0.8)));
  // 0.8 and 0.5: apart, the message's art after the sign's.
  auto apart = finish_sign(canvas, Finish::outlined(0.8), Finish::outlined(0.5));
  ASSERT_TRUE(apart.has_value());
  EXPECT_EQ(*apart, append_path_set(finished(canvas.dark, Finish::outlined(0.8)),
                                    finished(canvas.message, Finish::outlined(0.5))));
  // A solid sign with a scored message: fills, then the message's outlines.
  auto mixed = finish_sign(canvas, Finish::solid(), Finish::outlined(0));
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(mixed->areas, canvas.dark);
  EXPECT_EQ(mixed->polygons, canvas.message);
  // Two solid finishes agree whatever their groove says.
  auto solid = finish_sign(canvas, Finish{false, 1}, Finish{false, 2});
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(solid->areas, all);
}

}  // namespace
}  // namespace kolvo::mark
