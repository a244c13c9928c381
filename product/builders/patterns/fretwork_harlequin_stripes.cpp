/*
 * Fills a field either with a lattice of tall diamonds or with a checkerboard of three-stripe
 * blocks that alternate in direction. Both tracers centre the pattern on the field, derive the
 * repeat counts from its size with spare repeats at the borders, and fit each shape to a region
 * before collecting the pieces.
 */
#include <cmath>
#include <cstdint>

#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

namespace {

// The distance from a 2 : 3 diamond's centre to its side, per unit half-width (3 / √13).
constexpr double kDiamondApothem = 0.8320502943378437;

void append(std::vector<Polygon>& out, std::vector<Polygon> pieces) {
  for (Polygon& piece : pieces) out.push_back(std::move(piece));
}

}  // namespace

Result<std::vector<Polygon>> trace_harlequin(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double cx = midpoint(f.x0, f.x1), cy = midpoint(f.y0, f.y1);
  // Half the diamond's width. The first term keeps enough distance from centre to side for half
  // the web and half the smallest hole plus 15 percent; the second puts four diamonds across the
  // width, so a width of 80 gives a = 10 and b = 15.
  const double a = max_ignoring_nan((f.web / 2 + f.min_hole / 2) * 1.15 / kDiamondApothem, w * 0.125);
  const double b = 1.5 * a;
  const std::int64_t nx = sat_i32(std::ceil(w / (2 * a)));
  const std::int64_t ny = sat_i32(std::ceil(h / (2 * b)));
  KOLVO_TRY(const PolygonSet region, f.clip ? inset_rect_region(field_rect_of(f), f.web) : rect_region(field_rect_of(f)));
  // Scales the diamond so that each side moves in by half a web, leaving one web between
  // neighbours. With a = 10 and web 2 the factor is about 0.88, so ha is 8.8 and hb 13.2. The
  // minimum for a keeps the factor above 0.
  const double shrink = 1 - (f.web / 2) / (a * kDiamondApothem);
  const double ha = a * shrink, hb = b * shrink;
  std::vector<Polygon> shapes;
  for (std::int64_t j = -ny - 1; j <= ny + 1; ++j) {
    for (std::int64_t i = -nx - 1; i <= nx + 1; ++i) {
      // The second pass shifts by (a, b), placing a diamond in the gap between four of the first
      // pass.
      for (int s = 0; s <= 1; ++s) {
        const double px = cx + 2 * a * static_cast<double>(i) + a * s;
        const double py = cy + 2 * b * static_cast<double>(j) + b * s;
        if (!(f.y0 <= py + hb && f.y1 >= py - hb && f.x1 >= px - ha && f.x0 <= px + ha)) continue;
        const Point diamond[] = {{px, py - hb}, {px + ha, py}, {px, py + hb}, {px - ha, py}};
        KOLVO_TRY(const Polygon shape, rounded_polygon_clamped(diamond, f.corner));
        KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_to_region(shape, region, f.clip));
        append(shapes, std::move(pieces));
      }
    }
  }
  return shapes;
}

Result<std::vector<Polygon>> trace_striped_blocks(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double cx = midpoint(f.x0, f.x1), cy = midpoint(f.y0, f.y1);
  std::vector<Polygon> stripes;
  // The web border is taken off here whether or not f.clip is set, unlike in trace_harlequin, and
  // a field with nothing left inside it gives no stripes.
  KOLVO_TRY(const PolygonSet region, inset_rect_region(field_rect_of(f), f.web));
  if (region.empty()) return stripes;
  const double sw = 1.2 * f.min_hole;
  const double sp = f.web + sw;
  // With min_hole 5 and web 2, stripes are 6 wide and 8 apart, and the block is 24. They start at
  // 0, 8 and 16 and end at 22, which equals the stripe length, so each block is square and leaves
  // one web to the next.
  const double block = 3 * sp;
  const double length = block - f.web;
  const std::int64_t nx = sat_i32(std::ceil(w / (2 * block)));
  const std::int64_t ny = sat_i32(std::ceil(h / (2 * block)));
  for (std::int64_t j = -ny - 1; j <= ny + 1; ++j) {
    for (std::int64_t i = -nx - 1; i <= nx + 1; ++i) {
      // Subtracting 0.5 centres block 0 on the field, and the half web centres the stripes within
      // their block: in the example they span cx - 11 to cx + 11.
      const double bx = f.web / 2 + cx + block * (static_cast<double>(i) - 0.5);
      const double by = f.web / 2 + cy + block * (static_cast<double>(j) - 0.5);
      const bool vertical = (i + j) % 2 != 0;
      for (int k = 0; k < 3; ++k) {
        auto stripe = vertical ? Polygon::rect(bx + sp * k, by, sw, length) : Polygon::rect(bx, by + sp * k, length, sw);
        KOLVO_TRY(const Polygon shape, from_geometry(std::move(stripe)));
        KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_to_region(shape, region, f.clip));
        append(stripes, std::move(pieces));
      }
    }
  }
  return stripes;
}

}  // namespace kolvo::product
