// The points' sort order: x then y under the IEEE total order, stable.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/point_order.h"
#include "geometry/y_snap_registry.h"

namespace kolvo::geometry {
namespace point_order_test {

TEST(PointOrder, XThenYUnderTheTotalOrder) {
  std::vector<Point> points{{1, 2}, {0.0, 5}, {-0.0, 7}, {1, -1}, {-3, 9}, {1, 2}, {0.0, -0.0}, {0.0, 0.0}};
  sort_points_xy(points);
  const std::vector<Point> expected{{-3, 9}, {-0.0, 7}, {0.0, -0.0}, {0.0, 0.0}, {0.0, 5}, {1, -1}, {1, 2}, {1, 2}};
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(std::signbit(points[i].x), std::signbit(expected[i].x)) << i;
    EXPECT_EQ(std::signbit(points[i].y), std::signbit(expected[i].y)) << i;
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
  }
  // A NaN sorts after every number of its sign (positive NaN last).
  std::vector<Point> with_nan{{NAN, 0}, {1e300, 0}, {-1e300, 0}};
  sort_points_xy(with_nan);
  EXPECT_EQ(with_nan[0].x, -1e300);
  EXPECT_EQ(with_nan[1].x, 1e300);
  EXPECT_TRUE(std::isnan(with_nan[2].x));
}

// The points' key and the clip engine's canonical key order every number
// alike (they differ only in where a NaN goes), so both headers serve one
// translation unit.
TEST(PointOrder, AgreesWithTheCanonicalOrderOnNumbers) {
  const std::vector<double> ascending{-INFINITY, -1e300, -1.0, -5e-324, -0.0, 0.0, 5e-324, 1.0, 1e300, INFINITY};
  for (std::size_t i = 0; i < ascending.size(); ++i)
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(total_order_key(ascending[i]) < total_order_key(ascending[j]), i < j) << i << " " << j;
      EXPECT_EQ(canonical_order_key(ascending[i]) < canonical_order_key(ascending[j]), i < j) << i << " " << j;
    }
}

}  // namespace point_order_test
}  // namespace kolvo::geometry
