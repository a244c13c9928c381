#include "geometry/offset_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace offset_check_test {

PolygonSet set_of(std::vector<Polygon> rings) { return PolygonSet::create(std::move(rings)); }

TEST(OffsetCheck, DistanceToTheBoundaryOfLinesAndArcs) {
  const PolygonSet square = set_of({*Polygon::rect(0, 0, 10, 10)});
  EXPECT_DOUBLE_EQ(distance_to_boundary(square, {5, 4}), 4);
  EXPECT_DOUBLE_EQ(distance_to_boundary(square, {13, 14}), 5);  // beyond a corner
  EXPECT_EQ(distance_to_boundary(PolygonSet{}, {0, 0}), std::numeric_limits<double>::max());

  // a half-disc: the arc counts where x lies in its sweep, else its nearer end
  const PolygonSet half = set_of({*Polygon::with_arcs({{2, 0}, {-2, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()})});
  EXPECT_DOUBLE_EQ(distance_to_boundary(half, {0, 5}), 3);
  EXPECT_DOUBLE_EQ(distance_to_boundary(half, {0, 0.5}), 0.5);  // the chord is nearer than the arc
  EXPECT_DOUBLE_EQ(distance_to_boundary(half, {5, -4}), 5);  // outside the sweep: the end (2, 0)
  EXPECT_DOUBLE_EQ(distance_to_boundary(set_of({*Polygon::circle(0, 0, 2)}), {0, 0}), 2);  // at the centre
}

TEST(OffsetCheck, ReportsTheFirstVertexThatGouges) {
  const PolygonSet result = set_of({*Polygon::create({{1, 2.5}, {3, 2.5}, {3, 4}})});
  // the vertex (1, 2.5) lies 0.98 from the left side x = 0.02
  const auto gouge = find_offset_gouge(set_of({*Polygon::rect(0.02, 0, 10, 10)}), result, 1);
  ASSERT_TRUE(gouge.has_value());
  EXPECT_EQ(gouge->text(),
            "offset result vertex (1.0, 2.5) is 0.980000 from the input boundary but the offset distance is "
            "1.000000: the offset gouged 0.020000 inside the true offset");
  EXPECT_EQ(find_offset_gouge(set_of({*Polygon::rect(0.02, 0, 10, 10)}), result, -1)->offset, 1);
  // within 0.01 of the distance passes
  EXPECT_FALSE(find_offset_gouge(set_of({*Polygon::rect(0.005, 0, 10, 10)}), result, 1).has_value());
  EXPECT_FALSE(find_offset_gouge(PolygonSet{}, result, 1).has_value());
}

}  // namespace
}  // namespace kolvo::geometry
