/*
 * Fills the field with rounded cells grown around jittered grid points. Sites are drawn first,
 * since each cell depends on its neighbours. A cell starts as a square about its site and is cut
 * by the bisector towards each nearby site, clipped to the inset field, then shrunk and partly
 * regrown to open the web and round its corners. Cells too small for the shrink give no pebble.
 */
#include <cmath>
#include <cstdint>

#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_random.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

namespace {

// The part of the cell on c's side of the bisector of c and c + d.
std::vector<Point> cut_by_bisector(const std::vector<Point>& cell, Point c, Point d) {
  const Point q = c + d * 0.5;
  std::vector<Point> kept;
  // One straight cut through a convex cell adds at most one vertex.
  kept.reserve(cell.size() + 1);
  for (std::size_t n = 0; n < cell.size(); ++n) {
    const Point a_point = cell[n];
    const Point b_point = cell[(n + 1) % cell.size()];
    const double a = geometry::dot(d, a_point - q);
    const double b = geometry::dot(d, b_point - q);
    if (a <= 0) kept.push_back(a_point);
    // Only strict sign changes add a crossing, so a vertex on the bisector is kept once. With a =
    // -1 and b = 3 the crossing lies 1/4 of the way along the edge.
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) kept.push_back(a_point + (b_point - a_point) * (a / (a - b)));
  }
  return kept;
}

}  // namespace

Result<std::vector<Polygon>> trace_pebbles(const FretworkField& f) {
  std::vector<Polygon> pebbles;
  KOLVO_TRY(const PolygonSet region, inset_rect_region(field_rect_of(f), f.web));
  if (region.empty()) return pebbles;
  const double s = max_ignoring_nan((f.x1 - f.x0) / 7, f.web + 2.5 * f.min_hole);

  FretworkRandom random(kPebblesState);
  std::vector<Point> sites;
  for (std::int64_t row = 0;; ++row) {
    const double y = f.y0 - s + s * static_cast<double>(row);
    // The negated test also stops the loop when a coordinate is NaN.
    if (!(y <= f.y1 + s)) break;
    for (std::int64_t column = 0;; ++column) {
      const double x = f.x0 - s + s * static_cast<double>(column);
      if (!(x <= f.x1 + s)) break;
      // Two draws per site, row by row; changing the order or the grid's extent changes the
      // pebbles that follow.
      const double u = random.unit();
      const double v = random.unit();
      sites.push_back({x + s * 0.3 * (2 * u - 1), y + s * 0.3 * (2 * v - 1)});
    }
  }

  const geometry::OffsetOptions options{geometry::ThreadCount::one(), 2.0, false, geometry::JoinType::Round};
  const double rounding = s / 6;
  for (const Point c : sites) {
    std::vector<Point> cell{{c.x - 2 * s, c.y - 2 * s}, {c.x + 2 * s, c.y - 2 * s}, {c.x + 2 * s, c.y + 2 * s},
                            {c.x - 2 * s, c.y + 2 * s}};
    for (const Point p : sites) {
      const double apart = std::hypot(p.x - c.x, p.y - c.y);
      // Zero distance skips the site itself. Sites 3s or more away are ignored, as their bisectors
      // pass at least 1.5s from c.
      if (0 < apart && apart < 3 * s) cell = cut_by_bisector(cell, c, p - c);
    }
    KOLVO_TRY(Polygon ring, from_geometry(Polygon::create(std::move(cell))));
    KOLVO_TRY(const PolygonSet inside,
              from_geometry(geometry::polygon_intersection(PolygonSet({std::move(ring)}), region)));
    // Clipping comes first so that corners cut by the field edge are rounded too. With s = 12 and
    // web = 2 the cell shrinks by 3 and regrows by 2, a net 1 per side, which leaves 2 between
    // neighbours.
    KOLVO_TRY(const PolygonSet shrunk,
              from_geometry(geometry::offset_polygon_set(inside, -(rounding + f.web / 2), options)));
    KOLVO_TRY(const PolygonSet rounded, from_geometry(geometry::offset_polygon_set(shrunk, rounding, options)));
    for (Polygon& pebble : region_outlines(rounded)) pebbles.push_back(std::move(pebble));
  }
  return pebbles;
}

}  // namespace kolvo::product
