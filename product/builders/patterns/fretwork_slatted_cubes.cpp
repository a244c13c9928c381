/*
 * Cuts each rhombus of a rhombille lattice into three parallel slats and fits them to the field
 * less a web along its border. The lattice scale and the opening size are chosen together, so the
 * gaps between rhombi and between slats both come out at `web`. A border inset that leaves no
 * region gives an empty list, not a failure.
 */
#include <cmath>
#include <optional>

#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/lattice.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Result<std::vector<Polygon>> trace_slatted_cubes(const FretworkField& f) {
  std::vector<Polygon> slats;
  KOLVO_TRY(const PolygonSet region, inset_rect_region(field_rect_of(f), f.web));
  if (region.empty()) return slats;
  // The opening is 2·web + 3.6·min_hole across, so two webs leave three slats of 1.2·min_hole: web
  // 2 and min_hole 3 give inset_to 7.4, an opening 14.8 wide and slats of 3.6.
  const double inset_to = midpoint(2 * f.web, f.min_hole * 1.2 * 3);
  const double scale = f.web / 2 + inset_to;
  KOLVO_TRY(const std::vector<LatticeCell> cells,
            lattice_cells(tile_pattern::kRhombille, geometry::Rect{f.x0, f.y0, f.x1, f.y1}, scale));
  for (const LatticeCell& cell : cells) {
    KOLVO_TRY(const std::optional<Polygon> rhombus,
              pattern_cell_opening(tile_pattern::kRhombille, cell, scale, inset_to, 0.0));
    if (!rhombus || rhombus->size() < 4) continue;
    const std::vector<Point>& p = rhombus->vertices();
    const Point a = p[1] - p[0];
    const Point b = p[3] - p[0];
    // A web measured square to the slats is web / cos 30° along b.
    const double tw = (f.web / 0.8660254037844386) / std::hypot(b.x, b.y);
    // Three slats and two webs fill b exactly: tw 0.2 gives ts 0.2 and slats at 0–0.2, 0.4–0.6 and
    // 0.8–1.
    const double ts = (1 - 2 * tw) / 3;
    for (int k = 0; k < 3; ++k) {
      const double t = k * (ts + tw);
      KOLVO_TRY(const Polygon slat, from_geometry(Polygon::create({p[0] + b * t, p[0] + b * t + a,
                                                                   p[0] + b * (t + ts) + a, p[0] + b * (t + ts)})));
      KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_to_region(slat, region, f.clip));
      for (Polygon& piece : pieces) slats.push_back(std::move(piece));
    }
  }
  return slats;
}

}  // namespace kolvo::product
