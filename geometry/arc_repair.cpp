/*
 * Screens the arc against its given centre first, then tests it again once the centre has moved,
 * since the move changes radius and sweep.
 */
#include "geometry/arc_repair.h"

#include <cmath>

#include "geometry/polygon.h"

namespace kolvo::geometry {

namespace {

constexpr double kTolerance = 1e-9;

}  // namespace

EdgeArc repaired_arc(const EdgeArc& arc, Point p, Point q) {
  if (!arc.is_arc()) return arc;
  Point c = arc.centre;
  const double r1 = std::sqrt(norm2(p - c));
  const double r2 = std::sqrt(norm2(q - c));
  if (r1 <= kTolerance || r2 <= kTolerance) return EdgeArc::straight();
  const double rmin = std::fmin(r1, r2);
  if (rmin > kTolerance && std::fabs(r1 - r2) / rmin > kArcRadiusMismatch) return EdgeArc::straight();
  const Point d = q - p;
  const double len2 = norm2(d);
  // With no chord there is no bisector to project onto, and the division by len2 below would lose
  // its meaning.
  if (len2 < kTolerance * kTolerance) return arc;  // a full circle's two ends, or one point
  const Point m = midpoint(p, q);
  // k is the centre's signed distance from the chord in chord lengths: p (0,0), q (2,0) and centre
  // (1.05,1) give k = 0.5 and the centre (1,1).
  const double k = ((c.y - m.y) * d.x - (c.x - m.x) * d.y) / len2;
  c = {m.x - k * d.y, m.y + k * d.x};
  const double r = std::sqrt(norm2(p - c));
  if (r <= kTolerance) return EdgeArc::straight();
  const double sweep = arc_sweep(std::atan2(p.y - c.y, p.x - c.x), std::atan2(q.y - c.y, q.x - c.x), arc.clockwise);
  if (r * (1.0 - std::cos(std::fabs(sweep) / 2.0)) < kTolerance) return EdgeArc::straight();
  return EdgeArc::arc(c, arc.clockwise);
}

}  // namespace kolvo::geometry
