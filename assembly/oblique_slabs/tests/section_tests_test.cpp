// The cross-section pieces and quick tests of oblique slabs.
#include "assembly/oblique_slabs/section_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assembly/tests/slab_fixtures.h"

namespace kolvo::assembly {
namespace section_tests_test {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using namespace testing;

PolygonSet set_of(std::vector<Polygon> rings) { return PolygonSet(std::move(rings)); }

TEST(SectionTests, ThicknessBandQuadShrinksTheBandAndSpansTheRegion) {
  const PlacedPart slab = place(panel_piece(100, 50, 6), at(0, 0, 0));
  const PolygonSet region = set_of({rect(2, -3, 8, 40)});
  // The 6 mm thickness runs along z from 0 to 6, so 0.5 off both faces leaves 0.5 to 5.5. The
  // region gives only its x range, 2 to 8; its y range of -3 to 40 leaves no trace in the corners.
  const PolygonSet quad = thickness_band_quad(slab, {1, 0, 0}, region, 0.5, {1, 0, 0}, {0, 0, 1});
  ASSERT_EQ(quad.size(), 1u);
  const std::vector<Point> corners{{2, 0.5}, {8, 0.5}, {8, 5.5}, {2, 5.5}};
  // An exact comparison of the vertex list, so the starting corner and the counterclockwise order
  // are fixed along with the coordinates.
  EXPECT_EQ(quad.polygons()[0].vertices(), corners);
  // The tolerance comes off twice: 3.0 leaves no thickness, 2.9999999 leaves 2e-7, which still
  // counts as nothing, and 10 would turn the band inside out, from 10 down to -4.
  for (double t : {3.0, 2.9999999, 10.0}) {
    EXPECT_TRUE(thickness_band_quad(slab, {1, 0, 0}, region, t, {1, 0, 0}, {0, 0, 1}).empty()) << t;
  }
  // From 2.99 to 3.01 there is 0.02 left, enough for a quad.
  EXPECT_EQ(thickness_band_quad(slab, {1, 0, 0}, region, 2.99, {1, 0, 0}, {0, 0, 1}).size(), 1u);
}

TEST(SectionTests, HullRegionNeedsAnArea) {
  // (2, 2) lies inside and (4, 2) on the edge from (4, 0) to (4, 4), so neither may stay a corner;
  // the positive area below also fixes the hull as counterclockwise.
  auto hull = hull_region({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {4, 2}});
  ASSERT_TRUE(hull.has_value());
  EXPECT_EQ(hull->size(), 4u);
  EXPECT_NEAR(hull->signed_area(), 16, 1e-12);
  auto collinear = hull_region({{0, 0}, {1, 1}, {2.5, 2.5}});
  ASSERT_FALSE(collinear.has_value());
  // Compared in full, which pins the number format too: whole values print as 1.0, not 1.
  EXPECT_EQ(collinear.error().message,
            "the points do not span an area: [Point { x: 0.0, y: 0.0 }, Point { x: 1.0, y: 1.0 }, "
            "Point { x: 2.5, y: 2.5 }]");
  EXPECT_FALSE(hull_region({}).has_value());
  EXPECT_FALSE(hull_region({{1, 1}, {1, 1}, {1, 1 + 1e-12}}).has_value());  // one point once snapped
}

TEST(SectionTests, CentroidClearanceIsTheChebyshevDistanceToTheNearestEdgeLine) {
  auto square = centroid_clearance(rect(-5, -5, 5, 5));
  ASSERT_TRUE(square.has_value());
  EXPECT_DOUBLE_EQ(*square, 5);
  auto diamond = centroid_clearance(Polygon::create({{10, 0}, {0, 10}, {-10, 0}, {0, -10}}).value());
  ASSERT_TRUE(diamond.has_value());
  // The edge line x + y = 10 is 7.07 from the centre in a straight line, but its nearest point by
  // the larger of |dx| and |dy| is (5, 5), hence 5.
  EXPECT_NEAR(*diamond, 5, 1e-12);
  // A repeated vertex (an edge of no length) is passed over.
  auto repeated = centroid_clearance(Polygon::create({{0, 0}, {4, 0}, {4, 0}, {4, 2}, {0, 2}}).value());
  ASSERT_TRUE(repeated.has_value());
  EXPECT_NEAR(*repeated, 1, 1e-12);
  // Far from the origin the clearance keeps its millimetres.
  auto far = centroid_clearance(Polygon::create({{14959700, 1141070}, {14959710.3, 1141071.1}, {14959703.7, 1141074.9}}).value());
  ASSERT_TRUE(far.has_value());
  auto near = centroid_clearance(Polygon::create({{0, 0}, {10.3, 1.1}, {3.7, 4.9}}).value());
  ASSERT_TRUE(near.has_value());
  // Cross products of the absolute coordinates are near 1.7e13, where neighbouring doubles lie
  // about 0.002 apart, and a centroid sum multiplies them by up to 1.5e7 again. Agreement within
  // 1e-6 with the same triangle at the origin needs coordinates taken relative to a nearby point.
  EXPECT_NEAR(*far, *near, 1e-6);
  auto flat = centroid_clearance(Polygon::create({{0, 0}, {4, 0}, {8, 0}}).value());
  ASSERT_FALSE(flat.has_value());
  EXPECT_NE(flat.error().message.find("degenerate"), std::string::npos) << flat.error().message;
}

TEST(SectionTests, MappedUnionMapsThenJoins) {
  // Joined, the squares cover x 0 to 3, stretched to 0 to 6, so the area is 6 · 2 = 12; counting
  // the overlap twice would give 16.
  auto joined = mapped_union({rect(0, 0, 2, 2), rect(1, 0, 3, 2)}, {2, 0, 0, 1});
  ASSERT_TRUE(joined.has_value());
  EXPECT_NEAR(geometry::polygons_area(joined->polygons()), 12, 1e-12);
  EXPECT_EQ(joined->bounds(), (geometry::Rect{0, 0, 6, 2}));
  // Swapping x and y has determinant -1 and reverses the ring's direction, yet the area must stay
  // 4.
  auto mirrored = mapped_union({rect(0, 0, 2, 2)}, {0, 1, 1, 0});
  ASSERT_TRUE(mirrored.has_value());
  EXPECT_NEAR(geometry::polygons_area(mirrored->polygons()), 4, 1e-12);
  auto none = mapped_union({}, {1, 0, 0, 1});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

TEST(SectionTests, RegionsOverlapAlongY) {
  const PolygonSet low = set_of({rect(0, 0, 1, 10)});
  struct Case {
    double y0, y1, tolerance;
    bool overlap;
  };
  const Case cases[] = {
      {10, 20, 0, false},  {5, 20, 0, true},      {5, 20, 4.9, true},
      {5, 20, 5, false},   {10 - 1e-7, 20, 0, false},  // touching within 1e-6
      {5, 20, std::numeric_limits<double>::quiet_NaN(), true},
  };
  for (const Case& c : cases) {
    // The regions are apart in x, 0 to 1 against 3 to 4, so a yes can come from their y ranges
    // alone. For 5 to 20 the shared length is 5: a tolerance of 4.9 leaves some of it, 5 leaves
    // none.
    EXPECT_EQ(regions_overlap_along_y(low, set_of({rect(3, c.y0, 4, c.y1)}), c.tolerance), c.overlap)
        << c.y0 << ".." << c.y1 << " at " << c.tolerance;
  }
  // Two separate regions whose joint range would overlap, but neither does.
  const PolygonSet two = set_of({rect(0, 0, 1, 10), rect(0, 20, 1, 30)});
  EXPECT_FALSE(regions_overlap_along_y(two, set_of({rect(3, 12, 4, 18)}), 0));
  // 12 to 22 shares 20 to 22 with the upper region, while 12 to 18 above fits in the gap between
  // the two.
  EXPECT_TRUE(regions_overlap_along_y(two, set_of({rect(3, 12, 4, 22)}), 0));
  EXPECT_FALSE(regions_overlap_along_y(PolygonSet(), two, 0));
}

TEST(SectionTests, StripPairOverlapCutsBothRegionsFirst) {
  // A lies at y 0..10 for x < 5 and y 20..30 for x > 5; B at y 22..28.
  const PolygonSet a = set_of({rect(0, 0, 5, 10), rect(5, 20, 10, 30)});
  const PolygonSet b = set_of({rect(0, 22, 10, 28)});
  // The strip x 0 to 4 keeps only A's lower part, y 0 to 10, clear of B's 22 to 28; without the
  // cut, A's upper part would give a yes.
  auto left = strip_pair_overlap(a, b, 0, 4, 0, 10);
  ASSERT_TRUE(left.has_value());
  EXPECT_FALSE(*left);
  auto right = strip_pair_overlap(a, b, 6, 9, 0, 10);
  ASSERT_TRUE(right.has_value());
  EXPECT_TRUE(*right);
  // One strip misses its region: no, whatever the other holds.
  auto missed = strip_pair_overlap(a, b, 6, 9, 20, 30);
  // A strip that misses is an ordinary answer of false, not an error.
  ASSERT_TRUE(missed.has_value());
  EXPECT_FALSE(*missed);
  auto missed_a = strip_pair_overlap(a, b, 50, 60, 0, 10);
  ASSERT_TRUE(missed_a.has_value());
  EXPECT_FALSE(*missed_a);
}

}  // namespace
}  // namespace kolvo::assembly
