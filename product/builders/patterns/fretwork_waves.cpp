/*
 * Draws rows of overlapping scales, each a set of concentric rings cut to what the rows below
 * leave visible. All centres are laid out first, since each scale must look up the ones in front
 * of it. For each centre the hidden part is subtracted from the inner rectangle once, and the
 * rings are then intersected with what remains.
 */
#include <cmath>
#include <cstdint>

#include "geometry/boolean_ops.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Result<std::vector<Polygon>> trace_waves(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  std::vector<Polygon> pieces;
  if (2 * f.web >= w || 2 * f.web >= h) return pieces;
  KOLVO_TRY(Polygon inner_rect, from_geometry(Polygon::rect(f.x0 + f.web, f.y0 + f.web, (f.x1 - f.web) - (f.x0 + f.web),
                                                            (f.y1 - f.web) - (f.y0 + f.web))));
  const PolygonSet inner({std::move(inner_rect)});
  const double m = max_ignoring_nan(2 * f.corner, f.min_hole) + 0.05;
  const double radius = max_ignoring_nan(3.5 * f.web + 3 * m, w / 2);
  // The last ring ends at least web / 2 inside the radius, so scales side by side keep a full web.
  // With web 2, m 3.15 and radius 50 the quotient is 8.51, giving 9 rings, the outermost ending at
  // 46.35.
  const std::int64_t rings =
      static_cast<std::int64_t>(sat_i32(std::floor((radius - 1.5 * f.web - m) / (f.web + m)))) + 1;

  // Row by row from the bottom, left to right; odd rows shifted by a radius.
  std::vector<Point> centres;
  // This works out as x0 − 3·radius, so even a shifted row begins left of the field.
  const double first_x = (f.x0 + radius) - 2 * radius * std::ceil(((f.x0 + radius) - f.x0) / (2 * radius) + 1);
  for (std::int64_t j = 0;; ++j) {
    const double y = f.y0 - radius + static_cast<double>(j) * (radius / 2);
    if (!(y <= f.y1 + radius)) break;
    const double row_x = first_x + (j % 2 == 1 ? radius : 0.0);
    for (std::int64_t i = 0;; ++i) {
      const double x = row_x + static_cast<double>(i) * 2 * radius;
      if (!(x <= f.x1 + 2 * radius)) break;
      centres.push_back({x, y});
    }
  }

  for (const Point c : centres) {
    PolygonSet region = inner.clone();
    for (const Point p : centres) {
      // Only centres in lower rows and near enough to overlap count as in front; the small
      // tolerance keeps a row from hiding itself.
      if (!(p.y < c.y - 1e-9) || !(std::hypot(c.x - p.x, c.y - p.y) < f.web + 2 * radius)) continue;
      // The extra half web, with the half web the rings leave free, separates a scale from the one
      // in front.
      KOLVO_TRY(Polygon front, from_geometry(Polygon::circle(p.x, p.y, radius + f.web / 2)));
      KOLVO_TRY(region, from_geometry(geometry::polygon_difference(region, {std::move(front)})));
      if (region.empty()) break;
    }
    if (region.empty()) continue;
    for (std::int64_t k = 0; k < rings; ++k) {
      const double r_in = f.web + static_cast<double>(k) * (f.web + m);
      KOLVO_TRY(Polygon outer, from_geometry(Polygon::circle(c.x, c.y, r_in + m)));
      KOLVO_TRY(Polygon hole, from_geometry(Polygon::circle(c.x, c.y, r_in)));
      KOLVO_TRY(PolygonSet ring, from_geometry(geometry::polygon_difference(PolygonSet({std::move(outer)}), {std::move(hole)})));
      KOLVO_TRY(PolygonSet visible, from_geometry(geometry::polygon_intersection(ring, region)));
      for (Polygon& piece : region_outlines(visible)) pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

}  // namespace kolvo::product
