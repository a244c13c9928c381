/*
 * Lays out a jittered triangular lattice that overhangs the field and turns its triangles into
 * cut-out pieces. Node positions and radii are drawn first, row by row, from one generator with a
 * fixed start state, so equal fields give equal patterns. Each pair of neighbouring rows is then
 * walked as triangles, and network_cell gets three node references, the web and the inset region.
 * Its first error ends the trace.
 */
#include <array>
#include <cmath>
#include <cstdint>

#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_cells.h"
#include "product/builders/patterns/fretwork_random.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Result<std::vector<Polygon>> trace_network(const FretworkField& f) {
  std::vector<Polygon> cells;
  KOLVO_TRY(const PolygonSet region, inset_rect_region(field_rect_of(f), f.web));
  if (region.empty()) return cells;
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  // 0.3464101615137755 = 0.2 √3: a strut web plus a 1.2 minHole opening fit a side.
  const double side = max_ignoring_nan((1.2 * f.min_hole + f.web) / 0.3464101615137755, w / 4.5);
  // Height of an equilateral triangle on this side. With w = 90, h = 60 and side = 20 the pitch is
  // 17.32, so a = 4 and c = 7: seven rows of eight nodes.
  const double row_pitch = side * 1.7320508075688772 * 0.5;
  const std::int64_t a = sat_i32(std::ceil(h / row_pitch));
  const std::int64_t c = static_cast<std::int64_t>(sat_i32(std::ceil(w / side))) + 2;

  FretworkRandom random(kNetworkState);
  NetworkNodes nodes;
  for (std::int64_t j = 0; j <= a + 2; ++j) {
    const double shift = j % 2 == 1 ? side / 2 : 0.0;
    std::vector<Point>& points = nodes.points.emplace_back();
    std::vector<double>& radii = nodes.radii.emplace_back();
    for (std::int64_t i = 0; i <= c; ++i) {
      // Three draws per node in this order, even for nodes outside the field; skipping or swapping
      // one moves every later node.
      const double u = random.unit();
      const double v = random.unit();
      const double size = random.unit();
      points.push_back({f.x0 - side + shift + side * static_cast<double>(i) + side * 0.2 * (2 * u - 1),
                        f.y0 - row_pitch + row_pitch * static_cast<double>(j) + side * 0.2 * (2 * v - 1)});
      radii.push_back((0.8 * size + 0.8) * f.web);
    }
  }

  auto node = [](std::int64_t ring, std::int64_t index) {
    return NodeRef{static_cast<std::uint32_t>(ring), static_cast<std::int32_t>(index)};
  };
  for (std::int64_t r = 0; r <= a + 1; ++r) {
    for (std::int64_t q = 0; q <= c - 1; ++q) {
      // Odd rows sit half a side to the right, so the node above the gap between q and q + 1 is q
      // from an even row and q + 1 from an odd one.
      const std::int64_t e = q + r % 2;
      std::vector<std::array<NodeRef, 3>> triangles;
      if (e < c) triangles.push_back({node(r, q), node(r, q + 1), node(r + 1, e)});
      // On an even row q = 0 gives e = 0, and e - 1 would index before the row.
      if (e >= 1) triangles.push_back({node(r, q), node(r + 1, e), node(r + 1, e - 1)});
      for (const auto& refs : triangles) {
        KOLVO_TRY(std::vector<Polygon> pieces, network_cell(nodes, refs, f.web, region.polygons()));
        for (Polygon& piece : pieces) cells.push_back(std::move(piece));
      }
    }
  }
  return cells;
}

}  // namespace kolvo::product
