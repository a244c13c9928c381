// Points on a segment to 1e-4 mm, ends and zero-length segments included.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/segment_points.h"

namespace kolvo::geometry {
namespace segment_points_test {

// Both points have to be within 0.0001 mm of the segment, the limit included, so one stray point
// makes the answer false.
TEST(SegmentPoints, BothPointsMustLieOnTheSegment) {
  struct Case {
    const char* what;
    Point a, b, p, q;
    bool holds;
  };
  // In each row that expects false, p alone would pass and q is the stray one: (10.00005, 0) is
  // 0.00005 from the end (10, 0), but (10.0002, 0) is 0.0002 from it.
  const Case cases[] = {
      {"inside", {0, 0}, {10, 0}, {2, 0}, {8, 0}, true},
      {"the ends themselves", {0, 0}, {10, 0}, {0, 0}, {10, 0}, true},
      {"0.0001 off still counts", {0, 0}, {10, 0}, {5, 0.0001}, {5, -0.0001}, true},
      {"0.00011 off does not", {0, 0}, {10, 0}, {5, 0}, {5, 0.00011}, false},
      {"beyond an end is measured to that end", {0, 0}, {10, 0}, {10.00005, 0}, {10.0002, 0}, false},
      {"on the line's extension is off", {0, 0}, {10, 0}, {1, 0}, {-1, 0}, false},
      {"a slanted segment", {0, 0}, {3, 4}, {1.5, 2}, {0.6, 0.8}, true},
      {"a zero-length segment is its point", {2, 2}, {2, 2}, {2, 2.00005}, {2.00005, 2}, true},
      {"a zero-length segment refuses others", {2, 2}, {2, 2}, {2, 2}, {2, 2.001}, false},
      {"NaN is never on it", {0, 0}, {10, 0}, {5, 0}, {NAN, 0}, false},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(segment_holds_points(c.a, c.b, c.p, c.q), c.holds) << c.what;
  }
}

}  // namespace
}  // namespace kolvo::geometry
