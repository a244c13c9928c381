/*
 * Cuts a pattern of overlapping circles into petals and four-pointed stars. Circle centres sit on
 * the even squares of a grid centred on the field, so neighbours lie diagonally. Each site yields
 * the star its neighbours leave uncovered and the petals it shares with the two on its right, and
 * those shapes are then fitted to the inset field. Circles are shrunk or grown by half a web,
 * which leaves the struts between shapes.
 */
#include <cmath>
#include <cstdint>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::PolygonSet;

Result<std::vector<Polygon>> trace_shippo(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double cx = midpoint(f.x0, f.x1), cy = midpoint(f.y0, f.y1);
  std::vector<Polygon> shapes;
  KOLVO_TRY(const PolygonSet region, inset_rect_region(field_rect_of(f), f.web));
  if (region.empty()) return shapes;
  const geometry::Rect& bounds = region.bounds();
  // 2 − √2: the lens between diagonal neighbours is R(2 − √2) wide.
  const double r = max_ignoring_nan((f.web + 1.5 * f.min_hole) / 0.5857864376269049, w * 0.125);
  // Saturating before widening to 64 bits keeps the doubling and the + 4 from overflowing. For w =
  // 80 and r = 10, nx is 8 and i runs from -12 to 12.
  const std::int64_t ny = 2 * static_cast<std::int64_t>(sat_i32(std::ceil(h / (2 * r))));
  const std::int64_t nx = 2 * static_cast<std::int64_t>(sat_i32(std::ceil(w / (2 * r))));
  for (std::int64_t j = -(ny + 4); j <= ny + 4; ++j) {
    for (std::int64_t i = -(nx + 4); i <= nx + 4; ++i) {
      // The remainder is -1 for odd negative sums, so the test is against 0 and not 1.
      if ((i + j) % 2 != 0) continue;
      const double x = cx + r * static_cast<double>(i), y = cy + r * static_cast<double>(j);
      // Shapes of a site stay within r of its centre, so sites more than 2r outside can be
      // skipped.
      if (!(x >= bounds.min_x - 2 * r && x <= bounds.max_x + 2 * r && y >= bounds.min_y - 2 * r &&
            y <= bounds.max_y + 2 * r)) {
        continue;
      }
      KOLVO_TRY(const PolygonSet circle, circle_region(x, y, r - f.web / 2));
      std::vector<PolygonSet> neighbours;
      for (int a : {-1, 1}) {
        for (int b : {-1, 1}) {
          // Grown by half a web against a circle shrunk by the same, so a strut one web wide
          // follows the neighbour's circle.
          KOLVO_TRY(PolygonSet grown, circle_region(x + r * a, y + r * b, r + f.web / 2));
          neighbours.push_back(std::move(grown));
        }
      }
      KOLVO_TRY(const PolygonSet covered,
                from_geometry(geometry::polygon_union_all(neighbours, geometry::FillRule::NonZero)));
      KOLVO_TRY(const PolygonSet star, from_geometry(geometry::polygon_difference(circle, covered.polygons())));
      std::vector<Polygon> site = region_outlines(star);
      // Right-hand neighbours only: the petals on the left belong to the sites there and would
      // otherwise be cut twice. A petal is r(2 - √2) - web wide, at the smallest r 1.5 × min_hole.
      for (int b : {-1, 1}) {
        KOLVO_TRY(const PolygonSet other, circle_region(x + r, y + r * b, r - f.web / 2));
        KOLVO_TRY(const PolygonSet lens, from_geometry(geometry::polygon_intersection(circle, other)));
        for (Polygon& petal : region_outlines(lens)) site.push_back(std::move(petal));
      }
      for (const Polygon& shape : site) {
        KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_to_region(shape, region, f.clip));
        for (Polygon& piece : pieces) shapes.push_back(std::move(piece));
      }
    }
  }
  return shapes;
}

}  // namespace kolvo::product
