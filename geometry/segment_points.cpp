/*
 * Measures each point's distance to the nearest place on the segment, found by projection.
 */
#include "geometry/segment_points.h"

#include <cmath>

namespace kolvo::geometry {

namespace {

bool on_segment(Point a, Point b, Point p) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 != 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  // Clamping measures a point beyond an end from that end. NaN passes through and fails the final
  // comparison.
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) <= kOnSegmentReach;
}

}  // namespace

bool segment_holds_points(Point a, Point b, Point p, Point q) { return on_segment(a, b, p) && on_segment(a, b, q); }

}  // namespace kolvo::geometry
