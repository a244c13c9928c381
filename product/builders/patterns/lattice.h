// Where a pattern's cells lie over a box and each cell's opening (every vent
// grille and engraved tile pattern). Millimetres, y up, openings
// counter-clockwise. Scale s is the half pitch: a whole cell's inradius for the
// four direct patterns, the factor on a tiling's unit geometry otherwise. Hole
// half-size h is an opening's inradius, so neighbours leave a web of 2·(s − h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct LatticeCell {
  double x = 0.0;  // centre
  double y = 0.0;
  // Tilings: index into the tiling's tiles; triangles: 0 apex up, 1 apex down;
  // cairo: quarter turns 0 to 3; hexagons and squares: 0.
  std::uint64_t tile = 0;

  friend bool operator==(const LatticeCell&, const LatticeCell&) = default;
};

// Cap on one lattice's cells: a tiny scale over a large box would otherwise
// ask for billions (and loop unbounded at saturation).
inline constexpr double kMaxLatticeCells = 4'000'000;

// Anchored at the box centre. Direct patterns return every generated cell,
// even far outside the box; tiling cells only while their centre lies in the box
// grown by s × max_radius. Fails with "scale must be > 0, got {}" unless s is
// finite and positive, and before allocating beyond kMaxLatticeCells.
Result<std::vector<LatticeCell>> lattice_cells(TilePattern pattern, const geometry::Rect& box, double s);

// Corner radius r (0 or less: sharp). None when a tiling's tile is too small
// for this web, its index is out of range, or there is no room for twice the
// radius; direct patterns always give one. Errors are the polygon builders'.
Result<std::optional<geometry::Polygon>> pattern_cell_opening(TilePattern pattern, const LatticeCell& cell, double s,
                                                              double h, double r);

// r at every vertex (0: sharp), by the marks' rounded-polygon builder.
Result<geometry::Polygon> rounded_polygon_uniform(std::span<const geometry::Point> points, double r);

}  // namespace kolvo::product
