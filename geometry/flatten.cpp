/*
 * Turns curves into points by three separate routes under one segment limit. flatten_arcs walks
 * the polygon's edges in order, passes straight ones through, hands arcs to append_arc_chords, and
 * rebuilds the polygon from a vertex list and an entry list that must grow in step. EllipticalArc
 * derives one uniform parameter step from the allowed deviation. flatten_cubic_bezier halves
 * recursively until is_flat accepts a piece, so its points gather where the curve bends, and it
 * checks its limit as it goes.
 */
#include "geometry/flatten.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/float_text.h"
#include "base/numeric.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {

GeometryError too_many_arc_segments(std::int64_t count) {
  return GeometryError::invalid_argument("an arc tessellation of " + std::to_string(count) +
                                         " segments exceeds the limit of " +
                                         std::to_string(kMaxCurveSegments));
}

// The cross product with the chord is the distance from the chord's line times the chord's length,
// so comparing squares needs neither a root nor a division. With chord (10, 0) and a control point
// at (5, 0.2) the product is -2, and 4 <= 100 * t² holds from t = 0.2 up.
bool is_flat(const CubicBezier& c, double t) {
  const Point chord = c.p3 - c.p0;
  const double len2 = norm2(chord);
  const double t2 = t * t;
  // A chord under 1e-9 long gives no usable direction, as on a closed loop, so the control points
  // are measured from p0 instead.
  if (len2 < 1e-18) return norm2(c.p1 - c.p0) <= t2 && norm2(c.p2 - c.p0) <= t2;
  const double c1 = cross(c.p1 - c.p0, chord), c2 = cross(c.p2 - c.p0, chord);
  return c1 * c1 <= len2 * t2 && c2 * c2 <= len2 * t2;
}

// Chords of one arc segment, all but the last `tolerance` long; appends every
// point but the arc's end (the next edge's start).
GeometryResult<void> append_arc_chords(const EdgeSegment& arc, const EdgeArc& entry,
                                       Point start_vertex, double tolerance, std::vector<Point>& vertices,
                                       std::vector<EdgeArc>& entries) {
  // A chord of length s on radius r spans 2·asin(s / 2r). For r = 10 and a tolerance of 1 that is
  // about 0.10004 rad, so a quarter turn holds k = 15 full chords and a shorter 16th. The cap at 1
  // keeps asin defined when the tolerance exceeds the diameter.
  const double step = 2 * std::asin(std::fmin(tolerance / (2 * arc.radius), 1.0));
  const std::int32_t k = saturating_cast<std::int32_t>(std::floor(std::fabs(arc.sweep) / step));
  const EdgeArc chord{entry.centre, entry.clockwise, EdgeArcKind::Chord};
  const Point c = arc.centre;
  const double r = arc.radius;
  const Point end{c.x + r * std::cos(arc.start_angle + arc.sweep),
                  c.y + r * std::sin(arc.start_angle + arc.sweep)};
  // The arc is shorter than one full step, so a single chord from its start vertex stands for it.
  if (k < 1) {
    vertices.push_back(start_vertex);
    entries.push_back(chord);
    return {};
  }
  if (k > kMaxCurveSegments) return fail(too_many_arc_segments(k));
  const double delta = std::copysign(step, arc.sweep);
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(k) + 2);
  for (std::int32_t j = 0; j <= k; ++j) {
    const double phi = arc.start_angle + j * delta;
    points.push_back({c.x + r * std::cos(phi), c.y + r * std::sin(phi)});
  }
  // When the sweep is a whole number of steps, the last sample already lies on the end; adding the
  // end again would leave a chord of almost no length.
  if (norm2(points.back() - end) <= 1e-18) {
    points.back() = end;
  } else {
    points.push_back(end);
  }
  for (std::size_t j = 0; j + 1 < points.size(); ++j) {
    vertices.push_back(points[j]);
    entries.push_back(chord);
  }
  return {};
}

}  // namespace

GeometryResult<Polygon> flatten_arcs(const Polygon& polygon, double tolerance) {
  if (!polygon.has_arcs()) return polygon.clone();
  const auto& in_vertices = polygon.vertices();
  const auto& in_entries = polygon.edge_arcs();
  const auto& segments = polygon.segments();
  std::vector<Point> vertices;
  std::vector<EdgeArc> entries;
  vertices.reserve(in_vertices.size());
  entries.reserve(in_vertices.size());
  for (std::size_t i = 0; i < in_vertices.size(); ++i) {
    // The entry list may be shorter than the vertex list; edges without an entry count as
    // straight.
    const EdgeArc entry = i < in_entries.size() ? in_entries[i] : EdgeArc::straight();
    if (entry.is_arc() && i < segments.size() && segments[i].is_arc()) {
      auto appended = append_arc_chords(segments[i], entry, in_vertices[i], tolerance, vertices, entries);
      if (!appended) return fail(std::move(appended).error());
    } else {
      vertices.push_back(in_vertices[i]);
      entries.push_back(entry);
    }
  }
  return Polygon::with_arcs(std::move(vertices), std::move(entries));
}

GeometryResult<EllipticalArc> EllipticalArc::create(double cx, double cy, double a, double b,
                                                    double rotation, double start_angle,
                                                    double sweep_angle) {
  if (a <= 0) return fail(GeometryError::invalid_argument("a must be > 0, got " + format_debug(a)));
  if (b <= 0) return fail(GeometryError::invalid_argument("b must be > 0, got " + format_debug(b)));
  if (sweep_angle == 0) return fail(GeometryError::invalid_argument("sweepAngle must not be zero"));
  if (std::fabs(sweep_angle) > 2 * std::numbers::pi + 1e-9) {
    return fail(GeometryError::invalid_argument("|sweepAngle| must not exceed 2*PI, got " +
                                                format_debug(sweep_angle)));
  }
  return EllipticalArc{cx, cy, a, b, rotation, start_angle, sweep_angle};
}

// t is the ellipse's parameter, not the polar angle of the point: with a = 2, b = 1 and no
// rotation, t = π/4 gives (1.414, 0.707), which is seen from the centre at about 26.6°.
Point EllipticalArc::point_at(double t) const {
  const double cr = std::cos(rotation), sr = std::sin(rotation);
  const double ct = std::cos(t), st = std::sin(t);
  return {cx + cr * a * ct - sr * b * st, cy + cr * b * st + sr * a * ct};
}

GeometryResult<std::vector<Point>> EllipticalArc::tessellate(double max_deviation) const {
  if (max_deviation <= 0) {
    return fail(GeometryError::invalid_argument("maxDeviation must be > 0, got " +
                                                format_debug(max_deviation)));
  }
  const double big = std::fmax(a, b);
  const double d = std::fmin(max_deviation, big);
  // A chord spanning the angle s on radius R bulges R·(1 - cos(s / 2)), solved here for s. With a
  // = 10, b = 5 and a deviation of 0.1 the step is about 0.283 rad, so a full turn takes 23
  // segments and 24 points. Capping d at R keeps the acos argument from going below 0 and the step
  // at most half a turn.
  const double step = 2 * std::acos(1 - d / big);
  std::int32_t n = saturating_cast<std::int32_t>(std::ceil(std::fabs(sweep_angle) / step));
  if (n < 2) n = 1;
  if (n > kMaxCurveSegments) return fail(too_many_arc_segments(n));
  std::vector<Point> points;
  points.reserve(static_cast<std::size_t>(n) + 1);
  for (std::int32_t i = 0; i < n; ++i) {
    points.push_back(point_at(start_angle + sweep_angle * (static_cast<double>(i) / n)));
  }
  points.push_back(point_at(start_angle + sweep_angle));
  return points;
}

// Each half appends only its own interior points, and the split point goes in between the two
// calls, so `out` stays in curve order. A piece that is flat at once appends nothing.
GeometryResult<void> flatten_cubic_bezier(const CubicBezier& curve, double tolerance, int depth,
                                          std::vector<Point>& out) {
  if (is_flat(curve, tolerance)) return {};
  // `out` is counted whole, so points the caller had already put there use up the same limit. The
  // depth bound stops pieces that never pass the flatness test.
  if (depth > 63 || out.size() > static_cast<std::size_t>(kMaxCurveSegments)) {
    return fail(GeometryError::invalid_argument("a Bézier tessellation within " +
                                                format_debug(tolerance) + " exceeds the limit of " +
                                                std::to_string(kMaxCurveSegments) + " segments"));
  }
  // De Casteljau's construction at the middle: (0,0), (0,4), (4,4), (4,0) give q1 = (0,2), q2 =
  // (2,4), q3 = (4,2), then r1 = (1,3), r2 = (3,3) and m = (2,3), a point on the curve.
  const Point q1 = midpoint(curve.p0, curve.p1), q2 = midpoint(curve.p1, curve.p2);
  const Point q3 = midpoint(curve.p2, curve.p3);
  const Point r1 = midpoint(q1, q2), r2 = midpoint(q2, q3);
  const Point m = midpoint(r1, r2);
  auto first = flatten_cubic_bezier({curve.p0, q1, r1, m}, tolerance, depth + 1, out);
  if (!first) return first;
  out.push_back(m);
  return flatten_cubic_bezier({m, r2, q3, curve.p3}, tolerance, depth + 1, out);
}

}  // namespace kolvo::geometry
