// The slice sweep: straight-edged and round regions, touching ranges and
// edges, clockwise sections.
#include "assembly/oblique_slabs/slice_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assembly/tests/slab_fixtures.h"

namespace kolvo::assembly {
namespace slice_sweep_test {

using geometry::Polygon;
using geometry::PolygonSet;
using testing::rect;

PolygonSet set_of(std::vector<Polygon> rings) { return PolygonSet(std::move(rings)); }

TEST(SliceSweep, RangesThatOnlyTouchShareNothing) {
  EXPECT_FALSE(sweep_section_contact(set_of({rect(0, 0, 10, 10)}), set_of({rect(0, 10, 10, 20)}),
                                     {rect(-100, -100, 100, 100)}));
  EXPECT_TRUE(sweep_section_contact(set_of({rect(0, 0, 10, 10)}), set_of({rect(0, 9, 10, 20)}),
                                    {rect(-100, -100, 100, 100)}));
}

TEST(SliceSweep, StraightEdgedRegionsNeedRoomToSpare) {
  const PolygonSet a = set_of({rect(0, 0, 10, 10)});
  const PolygonSet b = set_of({rect(0, 0, 10, 10)});
  struct Case {
    const char* what;
    Polygon q;
    bool meets;
  };
  const Case cases[] = {
      {"inside both spans", rect(2, 2, 4, 4), true},
      {"beyond a's span", rect(20, 2, 30, 4), false},
      {"touching a's span end", rect(10, 2, 12, 4), false},
      {"within 1e-6 of it", rect(10 - 5e-7, 2, 12, 4), false},
      {"clearly over it", rect(9.99, 2, 12, 4), true},
      {"touching b's span end", rect(2, -4, 4, 0), false},
      // A triangle whose hypotenuse x + y = 1e-7 leaves only a sliver of the
      // spans' corner: no room to spare.
      {"a sliver corner", Polygon::create({{-5, -5}, {5.0000001, -5}, {-5, 5.0000001}}).value(), false},
      {"a triangle over the corner", Polygon::create({{-5, -5}, {6, -5}, {-5, 6}}).value(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweep_section_contact(a, b, {c.q}), c.meets) << c.what;
    EXPECT_EQ(sweep_section_contact(a, b, {c.q.reversed()}), c.meets) << c.what << ", clockwise";
  }
}

TEST(SliceSweep, ClockwiseTwinsHaveTheSameHalfPlanes) {
  const Polygon q = Polygon::create({{0, 0}, {4, 1}, {3, 5}, {-1, 3}}).value();
  std::vector<HalfPlane> ccw = polygon_half_planes(q);
  std::vector<HalfPlane> cw = polygon_half_planes(q.reversed());
  ASSERT_EQ(ccw.size(), 4u);
  ASSERT_EQ(cw.size(), 4u);
  auto less = [](const HalfPlane& x, const HalfPlane& y) { return std::tie(x.nx, x.ny) < std::tie(y.nx, y.ny); };
  std::sort(ccw.begin(), ccw.end(), less);
  std::sort(cw.begin(), cw.end(), less);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(ccw[i].nx, cw[i].nx, 1e-15);
    EXPECT_NEAR(ccw[i].ny, cw[i].ny, 1e-15);
    EXPECT_NEAR(ccw[i].c, cw[i].c, 1e-12);
  }
  // Every half-plane holds q's vertices.
  for (const HalfPlane& h : ccw) {
    for (const geometry::Point& p : q.vertices()) EXPECT_LE(h.nx * p.x + h.ny * p.y, h.c + 1e-12);
  }
}

TEST(SliceSweep, SpansOfARingWithAHole) {
  const std::vector<Polygon> rings{rect(0, 0, 10, 10), rect(3, 3, 7, 7).reversed()};
  const std::vector<Span> mid = spans_at_height(rings, 5);
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_DOUBLE_EQ(mid[0].left.x_at(5), 0);
  EXPECT_DOUBLE_EQ(mid[0].right.x_at(5), 3);
  EXPECT_DOUBLE_EQ(mid[1].left.x_at(5), 7);
  EXPECT_DOUBLE_EQ(mid[1].right.x_at(5), 10);
  // At the hole's bottom its edges only touch the height: one span.
  EXPECT_EQ(spans_at_height(rings, 3).size(), 1u);
  EXPECT_TRUE(spans_at_height(rings, 11).empty());
}

TEST(SliceSweep, ACircleGivesArcSpansAndItsTopAndBottomAsBreakpoints) {
  const Polygon circle = Polygon::circle(0, 0, 5).value();
  const std::vector<Span> at_two = spans_at_height({circle}, 2);
  ASSERT_EQ(at_two.size(), 1u);
  EXPECT_EQ(at_two[0].left.kind, Crossing::Kind::Arc);
  EXPECT_EQ(at_two[0].left.side, -1.0);
  EXPECT_EQ(at_two[0].right.kind, Crossing::Kind::Arc);
  EXPECT_EQ(at_two[0].right.side, 1.0);
  EXPECT_NEAR(at_two[0].right.x_at(2), std::sqrt(21.0), 1e-12);

  // The circle against a tall strip, through sections that need the arc's
  // true reach: the circle's right end reaches x = 5 only at y = 0.
  const PolygonSet a = set_of({circle});
  const PolygonSet b = set_of({rect(0, -10, 1, 10)});
  EXPECT_TRUE(sweep_section_contact(a, b, {rect(4.9, 0, 6, 1)}));
  EXPECT_TRUE(sweep_section_contact(a, b, {rect(4.9999, 0, 6, 1)}));
  EXPECT_FALSE(sweep_section_contact(a, b, {rect(5.001, 0, 6, 1)}));
  // Inside the circle's left side: x from -4.9 leaves room near y = 0 only.
  EXPECT_TRUE(sweep_section_contact(a, b, {rect(-6, 0, -4.9, 1)}));
  EXPECT_FALSE(sweep_section_contact(a, b, {rect(-6, 0, -5.001, 1)}));
  // A ring with a round hole: the hole's arcs bound the material from inside.
  // Along y only -0.5..0.5, where the hole reaches |x| < 4.975.
  const PolygonSet holed = set_of({rect(-10, -10, 10, 10), Polygon::circle(0, 0, 5).value().reversed()});
  const PolygonSet short_b = set_of({rect(0, -0.5, 1, 0.5)});
  EXPECT_FALSE(sweep_section_contact(holed, short_b, {rect(-4.9, 0, 4.9, 1)}));
  EXPECT_TRUE(sweep_section_contact(holed, short_b, {rect(-5.1, 0, -4.9, 1)}));
  EXPECT_TRUE(sweep_section_contact(holed, b, {rect(-4.9, 0, 4.9, 1)}));  // beyond the hole's top
}

}  // namespace
}  // namespace kolvo::assembly
