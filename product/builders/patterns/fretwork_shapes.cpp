/*
 * Supplies the geometry steps that tracers and the outline pass share: building regions, rounding
 * corners and fitting shapes to a region. Fallible steps hand back the engine's message as an
 * error, while a field too small for its inset or a shape outside the region is an empty success.
 * Callers can therefore stop on errors and simply skip empties. Results are new polygons, and the
 * inputs stay untouched.
 */
#include "product/builders/patterns/fretwork_shapes.h"

#include <algorithm>
#include <cmath>

#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "geometry/rect.h"
#include "mark/shapes.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "part/polygon_parts.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

std::vector<Polygon> region_outlines(const PolygonSet& set) {
  std::vector<Polygon> outlines;
  for (const PolygonSet& region : geometry::regions(set)) {
    // A region holds its outer ring plus any holes, so exactly one polygon means there is no hole.
    if (region.size() == 1) outlines.push_back(region.polygons().front().clone());
  }
  return outlines;
}

double corner_radius_limit(Point p, Point c, Point n, double r) {
  const double a = std::hypot(c.x - p.x, c.y - p.y);
  const double b = std::hypot(n.x - c.x, n.y - c.y);
  const Point to_p = (p - c) * (1.0 / a);
  const Point to_n = (n - c) * (1.0 / b);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
  const double cos_theta = clamp(geometry::dot(to_p, to_n), -1.0, 1.0);
  const double theta = std::acos(cos_theta);
  // A fillet of radius r touches the edges r / tan(θ/2) from the corner, and this solves for a
  // distance of 0.45 of the shorter edge. A right angle between edges 10 and 20 allows 4.5. Two
  // fillets on one edge use at most 0.9 of it, so they cannot meet.
  const double limit = std::min(a, b) * 0.45 * std::tan(theta / 2);
  // A zero-length edge makes 1/a infinite and the unit vector 0 × ∞, which is NaN.
  if (std::isnan(limit)) return r;
  return min_ignoring_nan(r, limit);
}

Result<Polygon> rounded_polygon_clamped(std::span<const Point> points, double r) {
  // Written as a negation so that a NaN radius also gives the sharp polygon.
  if (!(r > 0)) return part::polygon_from_parts(std::vector<Point>(points.begin(), points.end()), std::nullopt);
  const std::size_t n = points.size();
  std::vector<double> radii(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0.
    radii[i] = corner_radius_limit(points[(i + n - 1) % n], points[i], points[(i + 1) % n], r);
  }
  return mark::rounded_polygon(points, radii);
}

Result<PolygonSet> rect_region(const definition::FieldRect& field) {
  auto rect = Polygon::rect(field.x[0], field.y[0], field.x[1] - field.x[0], field.y[1] - field.y[0]);
  if (!rect) return fail(rect.error().text());
  return PolygonSet({std::move(rect).value()});
}

Result<PolygonSet> inset_rect_region(const definition::FieldRect& field, double m) {
  // Equality counts as empty because the rectangle left would have no width or height: a margin of
  // 5 uses up a field 10 wide.
  if (2 * m >= field.x[1] - field.x[0] || 2 * m >= field.y[1] - field.y[0]) return PolygonSet();
  auto box = geometry::Rect::create(field.x[0] + m, field.y[0] + m, field.x[1] - m, field.y[1] - m);
  if (!box) return PolygonSet();
  auto rect = Polygon::rect(box->min_x, box->min_y, box->max_x - box->min_x, box->max_y - box->min_y);
  if (!rect) return fail(rect.error().text());
  return PolygonSet({std::move(rect).value()});
}

Result<PolygonSet> circle_region(double x, double y, double radius) {
  auto circle = Polygon::circle(x, y, radius);
  if (!circle) return fail(circle.error().text());
  return PolygonSet({std::move(circle).value()});
}

Result<std::vector<Polygon>> circles_from_triples(std::span<const std::array<double, 3>> triples) {
  std::vector<Polygon> circles;
  circles.reserve(triples.size());
  for (const auto& [x, y, r] : triples) {
    auto circle = Polygon::circle(x, y, r);
    if (!circle) return fail(circle.error().text());
    circles.push_back(std::move(circle).value());
  }
  return circles;
}

Result<std::vector<Polygon>> fit_shape_to_region(const Polygon& shape, const PolygonSet& region, bool clip) {
  if (region.empty()) return std::vector<Polygon>{};
  const geometry::Rect& s = shape.bounds();
  const geometry::Rect& r = region.bounds();
  // For a rectangular region this test is exact, and it spares shapes inside it the clip, so their
  // arcs and vertices stay as traced.
  if (s.min_x >= r.min_x && s.min_y >= r.min_y && s.max_x <= r.max_x && s.max_y <= r.max_y) {
    return std::vector<Polygon>{shape.clone()};
  }
  if (!clip) return std::vector<Polygon>{};
  auto inside = geometry::polygon_intersection(PolygonSet({shape.clone()}), region);
  if (!inside) return fail(inside.error().text());
  return region_outlines(*inside);
}

Result<std::vector<Polygon>> fit_shape_keep_large(const Polygon& shape, const PolygonSet& region, bool clip,
                                                  double fraction) {
  KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_to_region(shape, region, clip));
  // Measured against the whole shape, not the largest piece: with fraction 0.2 and an area of 50,
  // pieces under 10 are dropped. Absolute areas make the winding irrelevant.
  const double least = fraction * std::fabs(shape.signed_area());
  std::vector<Polygon> kept;
  for (Polygon& piece : pieces) {
    if (std::fabs(piece.signed_area()) >= least) kept.push_back(std::move(piece));
  }
  return kept;
}

}  // namespace kolvo::product
