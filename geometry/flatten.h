// Curve to polyline: polygons' arc edges to chords, elliptical arcs and cubic
// Béziers to points. Radians, counter-clockwise positive, y up. No curve is cut
// into more than 2^24 segments: the counts are computed before any point is
// made, so a hopeless request fails at once instead of allocating.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/geometry_error.h"
#include "geometry/point.h"

namespace kolvo::geometry {

class Polygon;

inline constexpr std::int64_t kMaxCurveSegments = 16777216;  // 2^24

// The polygon with every arc edge replaced by chords of length `tolerance`
// (the last chord of each arc shorter), each chord an entry of kind Chord that
// keeps the arc's centre and direction. A polygon without arcs comes back as a
// copy. Fails with InvalidArgument when an arc would need more than 2^24 chords
// (a tolerance of 0 always does).
GeometryResult<Polygon> flatten_arcs(const Polygon& polygon, double tolerance);

// An elliptical arc in parameter form: the point at parameter t is
// (cx, cy) + R(rotation) * (a cos t, b sin t).
struct EllipticalArc {
  double cx = 0;
  double cy = 0;
  double a = 0;  // semi-axis along the ellipse's own x direction (mm)
  double b = 0;  // semi-axis along its own y direction (mm)
  double rotation = 0;
  double start_angle = 0;
  double sweep_angle = 0;  // signed, counter-clockwise positive

  // Checks a > 0, b > 0, a non-zero sweep and |sweep| <= 2π + 1e-9, in this
  // order; NaN passes every check.
  static GeometryResult<EllipticalArc> create(double cx, double cy, double a, double b,
                                              double rotation, double start_angle,
                                              double sweep_angle);

  Point point_at(double t) const;

  // Points from the start to the end (both included) whose chords deviate at
  // most max_deviation from the circle of the larger semi-axis. Fails with
  // InvalidArgument for max_deviation <= 0 or more than 2^24 segments.
  GeometryResult<std::vector<Point>> tessellate(double max_deviation) const;
};

struct CubicBezier {
  Point p0;
  Point p1;
  Point p2;
  Point p3;
};

// Appends the interior points, halving until both control points lie within
// `tolerance` of the chord; the caller adds the end points and passes depth 0.
// Fails with InvalidArgument past depth 63 or once `out` holds more than 2^24
// points; the points appended before the failure stay.
GeometryResult<void> flatten_cubic_bezier(const CubicBezier& curve, double tolerance,
                                                    int depth, std::vector<Point>& out);

}  // namespace kolvo::geometry
