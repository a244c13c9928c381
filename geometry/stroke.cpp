/*
 * Outlines a polyline as one closed ring and cleans it with a union. stroke_polyline drops
 * repeated points, traces the left side, caps the far end, then reverses the points and does the
 * same again, so one left-side routine serves both sides. The order of the calls matters, because
 * each appended vertex is joined to the one before it.
 */
#include "geometry/stroke.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/clipper.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {


// Unit direction from a to b; zero when they are closer than 1e-9.
Point direction(Point a, Point b) {
  const Point d = b - a;
  const double len = std::hypot(d.x, d.y);
  return len < 1e-9 ? Point{0, 0} : d * (1 / len);
}
Point left_normal(Point t) { return {-t.y, t.x}; }

bool is_same_point(Point a, Point b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

}  // namespace

void stroke_cap(StrokeRing& ring, Point end, Point t, double w, StrokeCap cap) {
  const Point l = left_normal(t);
  switch (cap) {
    case StrokeCap::Round:
      // The arc goes with the left point because an entry describes the edge leaving its vertex.
      // For t = (1, 0) it runs clockwise from (0, w) through the tip (w, 0) to (0, -w), relative
      // to the end.
      ring.append(end + l * w, EdgeArc::arc(end, true));
      ring.append(end - l * w);
      break;
    case StrokeCap::Square:
      ring.append(end + t * w + l * w);
      ring.append(end + t * w - l * w);
      break;
    default:  // None, and any other code: no cap
      break;
  }
}

void stroke_side(StrokeRing& ring, const std::vector<Point>& p, double w, double miter_limit,
                 StrokeJoin join) {
  const std::size_t n = p.size();
  auto t = [&](std::size_t k) { return direction(p[k], p[k + 1]); };
  auto o = [&](std::size_t k) { return left_normal(t(k)) * w; };
  ring.append(p[0] + o(0));
  for (std::size_t k = 0; k + 2 < n; ++k) {
    const Point v = p[k + 1];
    const Point t0 = t(k), t1 = t(k + 1);
    const Point o0 = o(k), o1 = o(k + 1);
    const Point a1 = p[k] + o0, b1 = v + o0, a2 = v + o1, b2 = p[k + 2] + o1;
    switch (join) {
      case StrokeJoin::Round: {
        const double c = cross(t0, t1);
        // At a right turn the left side is on the outside and rounds the vertex clockwise. A near
        // reversal, with a cross product close to 0, is also sent clockwise so that the arc passes
        // over the tip.
        const bool clockwise = c < 0 || (c <= 1e-9 && dot(t0, t1) < 0);
        ring.append(b1, EdgeArc::arc(v, clockwise));
        ring.append(a2);
        break;
      }
      case StrokeJoin::Miter: {
        const double den = cross(b1 - a1, b2 - a2);
        if (std::fabs(den) >= 1e-12) {
          // Where the two offset lines meet. With w = 1 and points (0, 0), (4, 0), (4, -4) the
          // factor is -20 / -16 = 1.25, giving (5, 1), about 1.41 from the vertex and within a
          // limit of 2.
          const Point x = a1 + (b1 - a1) * (cross(a2 - a1, b2 - a2) / den);
          const Point vx = v - x;
          if (dot(vx, vx) <= (w * miter_limit) * (w * miter_limit)) {
            ring.append(x);
          } else {
            ring.append(b1);
            ring.append(a2);
          }
        } else if (dot(t0, t1) < 0) {
          // The line turns straight back: the offset lines never meet, and
          // b1 alone would cut diagonally across the tip. Go around it.
          stroke_cap(ring, v, t0, w, StrokeCap::Round);
        } else {
          ring.append(b1);  // straight on: b1 = a2
        }
        break;
      }
      default:  // Bevel, and any other code
        ring.append(b1);
        ring.append(a2);
        break;
    }
  }
  ring.append(p[n - 1] + o(n - 2));
}

GeometryResult<PolygonSet> stroke_polyline(const std::vector<Point>& points, double half_width) {
  if (auto error = require_finite(half_width, "halfWidth")) return fail(std::move(*error));
  if (auto error = find_non_finite(points, "point")) return fail(std::move(*error));
  // Negative half widths end here too. The finiteness checks come first, so a NaN half width fails
  // even when there are no points.
  if (points.empty() || half_width <= 1e-9) return PolygonSet{};
  std::vector<Point> p;
  for (const Point& q : points) {
    // Compared with the last kept point, so a run of tiny steps still yields a point once it has
    // moved far enough. stroke_side relies on this, as direction() is zero for points that nearly
    // coincide.
    if (p.empty() || !is_same_point(q, p.back())) p.push_back(q);
  }
  if (p.size() == 1) {
    auto circle = Polygon::circle(p[0].x, p[0].y, half_width);
    if (!circle) return fail(std::move(circle).error());
    std::vector<Polygon> rings;
    rings.push_back(std::move(circle).value());
    return PolygonSet::create(std::move(rings));
  }

  // Left side out, cap, left side of the reversed line back, cap.
  constexpr double kMiterLimit = 2;
  const std::size_t n = p.size();
  StrokeRing ring;
  stroke_side(ring, p, half_width, kMiterLimit, StrokeJoin::Miter);
  stroke_cap(ring, p[n - 1], direction(p[n - 2], p[n - 1]), half_width, StrokeCap::Round);
  // Read before the reversal, while p[0] is still the start of the line.
  const Point start_out = direction(p[1], p[0]);
  std::reverse(p.begin(), p.end());
  stroke_side(ring, p, half_width, kMiterLimit, StrokeJoin::Miter);
  stroke_cap(ring, p[n - 1], start_out, half_width, StrokeCap::Round);

  auto polygon = Polygon::with_arcs(std::move(ring.vertices), std::move(ring.arcs));
  if (!polygon) return fail(std::move(polygon).error());
  // The ring runs clockwise for an ordinary stroke; the union wants it positive.
  std::vector<Polygon> rings;
  if (polygon->signed_area() < 0) {
    rings.push_back(polygon->reversed());
  } else {
    rings.push_back(std::move(polygon).value());
  }
  Clipper clipper;
  clipper.add_paths(rings, PathRole::Subject);
  PolygonSet result = clipper.execute(ClipOp::Union, FillRule::NonZero);
  // Must follow execute, since it asks the clipper whether the sweep completed and returns an
  // error if it did not.
  return clip_result(clipper, std::move(result));
}

}  // namespace kolvo::geometry
