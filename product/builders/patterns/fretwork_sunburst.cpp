/*
 * Builds a sun from a half-disc hub and a fan of rays, all measured from the middle of the inner
 * rectangle's bottom edge. The radius, taken from the shorter side, fixes the number of rays, and
 * that in turn fixes how far the hub must stay back. Each ray is a straight-sided polygon carried
 * out to the rectangle and then rounded.
 */
#include "product/builders/patterns/fretwork_tracers.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;

namespace {

// Distance from p along the unit direction u to the top or side of the box.
double run_to_bounds(Point p, Point u, const geometry::Rect& b) {
  // Infinity stands for a near-vertical direction that meets no side, so the top wins. The bottom
  // is not tested: rays start just above it and do not head down.
  double tx = std::numeric_limits<double>::infinity();
  if (u.x > 1e-12) {
    tx = (b.max_x - p.x) / u.x;
  } else if (u.x < -1e-12) {
    tx = (b.min_x - p.x) / u.x;
  }
  if (u.y > 1e-12) {
    const double ty = (b.max_y - p.y) / u.y;
    if (!std::isnan(ty) && ty <= tx) return ty;
  }
  return tx;
}

Result<Polygon> half_disc(Point o, double h) {
  ContourBuilder b(Point{o.x - h, o.y});
  b = ContourBuilder::edge_to(std::move(b), {o.x + h, o.y}, EdgeArc::straight());
  b = ContourBuilder::edge_to(std::move(b), {o.x, o.y + h}, EdgeArc::arc(o, false));
  return ContourBuilder::close(std::move(b), EdgeArc::arc(o, false));
}

}  // namespace

Result<std::vector<Polygon>> trace_sunburst(const FretworkField& f) {
  const double w = f.x1 - f.x0, h_field = f.y1 - f.y0;
  std::vector<Polygon> shapes;
  if (2 * f.web >= w || h_field <= 2 * f.web) return shapes;
  auto inner = geometry::Rect::create(f.x0 + f.web, f.y0 + f.web, f.x1 - f.web, f.y1 - f.web);
  if (!inner) return shapes;
  const geometry::Rect b = *inner;
  const Point o{midpoint(b.min_x, b.max_x), b.min_y};
  const double radius = 0.35 * min_ignoring_nan(b.max_x - b.min_x, b.max_y - b.min_y);
  // One ray per web + 1.2·min_hole of the half circle: radius 20, web 2 and min_hole 3 give 62.8 /
  // 5.6, so 11 rays.
  const std::int32_t n =
      sat_i32(min_ignoring_nan(std::floor(radius * std::numbers::pi / (f.web + 1.2 * f.min_hole)), 16));
  if (f.web >= radius || n < 3) return shapes;
  // A ray's inner end is a chord that dips inside the circle, so the web is taken off the chord's
  // depth: radius 20, web 2 and 11 rays give a hub of about 17.8.
  const double hub = radius * std::cos(std::numbers::pi / (2 * n)) - f.web;
  const double d = f.web / 2;
  // The ray's sides run d beside the spokes; going this far along them puts the inner corners
  // exactly on the circle of `radius`.
  const double reach = std::sqrt(radius * radius - f.web * f.web / 4);

  if (hub >= f.min_hole) {
    KOLVO_TRY(Polygon disc, half_disc(o, hub));
    shapes.push_back(std::move(disc));
  }
  for (std::int32_t k = 0; k < n; ++k) {
    const double t0 = k * std::numbers::pi / n, t1 = (k + 1) * std::numbers::pi / n;
    const Point a0{o.x - d * std::sin(t0), o.y + d * std::cos(t0)};
    const Point ua{std::cos(t0), std::sin(t0)};
    const Point b0{o.x + d * std::sin(t1), o.y - d * std::cos(t1)};
    const Point ub{std::cos(t1), std::sin(t1)};
    const Point ea = a0 + ua * run_to_bounds(a0, ua, b);
    const Point eb = b0 + ub * run_to_bounds(b0, ub, b);
    const double far = max_ignoring_nan(std::hypot(ea.x - o.x, ea.y - o.y), std::hypot(eb.x - o.x, eb.y - o.y));
    if (radius + 2 * f.min_hole > far) continue;
    std::vector<Point> points{a0 + ua * reach, ea};
    const double angle_a = std::atan2(ea.y - o.y, ea.x - o.x);
    const double angle_b = std::atan2(eb.y - o.y, eb.x - o.x);
    for (const Point corner : {Point{b.max_x, b.max_y}, Point{b.min_x, b.max_y}}) {
      // Corners are tried right then left, by rising angle, which keeps the ring in order. Without
      // them, a ray that spans a corner would cut it off.
      const double angle = std::atan2(corner.y - o.y, corner.x - o.x);
      if (angle_a < angle && angle < angle_b) points.push_back(corner);
    }
    points.push_back(eb);
    points.push_back(b0 + ub * reach);
    KOLVO_TRY(Polygon ray, rounded_polygon_clamped(points, f.corner));
    shapes.push_back(std::move(ray));
  }
  return shapes;
}

}  // namespace kolvo::product
