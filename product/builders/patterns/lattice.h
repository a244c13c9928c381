// Where the cells of a pattern lie over a box, and the opening one cell gets.
// Every vent grille and engraved tile pattern is a lattice of these cells.
//
// Conventions: millimetres, y up, openings counter-clockwise. The scale s is
// the half pitch: the inradius of a whole cell of the four direct patterns, the
// factor on a tiling's unit geometry for the others. The hole half-size h is
// an opening's inradius, so neighbouring openings leave a web of 2·(s − h).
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
  double x = 0.0;  // the cell's centre
  double y = 0.0;
  // Tilings: index into the tiling's tiles; triangles: 0 apex up, 1 apex down;
  // cairo: quarter turns 0 to 3; hexagons and squares: 0.
  std::uint64_t tile = 0;

  friend bool operator==(const LatticeCell&, const LatticeCell&) = default;
};

// The most cells one lattice may visit. A tiny scale over a large box would
// otherwise ask for billions of cells (and an unbounded loop at saturation).
inline constexpr double kMaxLatticeCells = 4'000'000;

// The cells of a pattern laid over `box` at scale s, anchored at the box
// centre. For the direct patterns every generated cell is returned, including
// cells far outside the box; tiling cells are kept only while their centre
// lies in the box grown by s × max_radius. Fails with "scale must be > 0, got
// {}" for a scale that is not a finite positive number, and before allocating
// when the lattice would exceed kMaxLatticeCells.
Result<std::vector<LatticeCell>> lattice_cells(TilePattern pattern, const geometry::Rect& box, double s);

// The opening of one cell at scale s, hole half-size h and corner radius r (0
// or less: sharp). None when the cell holds no opening (a tiling tile too small
// for this web, a tile index out of range, or no room for twice the radius);
// direct patterns always give one. Errors are the polygon builders'.
Result<std::optional<geometry::Polygon>> pattern_cell_opening(TilePattern pattern, const LatticeCell& cell, double s,
                                                              double h, double r);

// The ring through `points` with the same corner radius r at every vertex (0:
// sharp), by the rounded-polygon builder of the marks.
Result<geometry::Polygon> rounded_polygon_uniform(std::span<const geometry::Point> points, double r);

}  // namespace kolvo::product
