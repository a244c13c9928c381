/*
 * Computes the five defining points of a U notch in a frame along and square to the edge, then
 * takes its straight sides from those points.
 */
#include "product/builders/elements/u_notch.h"

#include <algorithm>
#include <cmath>

namespace kolvo::product {

using geometry::Point;

Result<std::array<Point, 5>> u_notch_points(double depth, Point p, Point q, Point t) {
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  // Written as a negated test so that a NaN length fails too.
  if (!(length > 0)) return fail("a notch needs an edge direction: P and Q are the same point");
  const Point u{(q.x - p.x) / length, (q.y - p.y) / length};
  const Point n{-u.y, u.x};
  const double m = std::fmin(depth, 10.0);  // a NaN depth gives the 10 mm half-width
  // Depth 25 gives half-width 10 and straight sides of 15; depth 6 gives 6 and 0, a plain
  // semicircle.
  const double e = depth - m;
  return std::array<Point, 5>{t - u * m, t + u * m, t - u * m + n * e, t + u * m + n * e, t + n * e};
}

Result<std::vector<LineEntry>> u_notch_side_lines(double depth, Point p, Point q, Point t) {
  KOLVO_TRY(auto points, u_notch_points(depth, p, q, t));
  std::vector<LineEntry> lines;
  // This distance is the sides' length, so a notch up to 10 deep records none, nor does a NaN
  // depth.
  if (std::hypot(points[2].x - points[0].x, points[2].y - points[0].y) > 1e-9) {
    lines.push_back({points[0], points[2], 0});
    lines.push_back({points[3], points[1], 0});
  }
  return lines;
}

}  // namespace kolvo::product
