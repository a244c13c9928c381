// The seven periodic tilings behind the vent and tile patterns that have more
// than one tile shape per period (codes 4 to 10 of tile_pattern.h), and the two
// measurements hole sizing relies on: the inward offset of a convex tile and
// the open fraction of a tiling at a scale and web.
//
// Conventions: unscaled pattern units, y up, tiles counter-clockwise. Each
// tiling is laid out so that its principal tiles have inradius exactly 1, so a
// scale s makes their inradius s. Tilings are built once per process, on first
// use, and are read-only afterwards (shared between threads without locks).
#pragma once

#include <vector>

#include "geometry/point.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct Tiling {
  // One per tile: the mean of its vertices, in unit-cell coordinates.
  std::vector<geometry::Point> centres;
  // One per tile, same order: its vertices relative to its centre, counter-
  // clockwise. A lattice cell's tile index points into these two lists.
  std::vector<std::vector<geometry::Point>> tiles;
  geometry::Point a;         // first lattice vector, always (ax, 0)
  geometry::Point b;         // second lattice vector (bx, by)
  double cell_area = 0.0;    // ax × by, the area of one period
  double max_radius = 0.0;   // farthest vertex from its own tile's centre
  double min_inradius = 1.0; // smallest tile inradius found by bisection, at most 1
};

// The tiling of a pattern code, or nullptr for codes 0 to 3 (laid out by the
// cell geometry) and codes above 10. Built on the first call for its code;
// concurrent first callers wait for that one build. The tiling lives for the
// rest of the program.
const Tiling* vent_tiling(TilePattern pattern);

// A tiling from its lattice (a = (ax, 0), b = (bx, by)) and its tiles in unit-
// cell coordinates. Clockwise tiles are stored reversed; each tile's inradius
// comes from 80 bisection steps of `inset_convex_polygon`.
Tiling build_tiling(double ax, double bx, double by, const std::vector<std::vector<geometry::Point>>& tiles);

// The up triangle (0,0), (side,0), (side/2, side·√3/2) and the down triangle
// (side,0), (3·side/2, side·√3/2), (side/2, side·√3/2): one rhombic period of
// the triangular lattice.
std::vector<std::vector<geometry::Point>> triangle_pair(double side);

// A counter-clockwise convex polygon with every edge moved inward by
// `distance`; an empty list when the offset reverses or collapses an edge (at
// or beyond the polygon's inradius).
std::vector<geometry::Point> inset_convex_polygon(const std::vector<geometry::Point>& polygon, double distance);

// The fraction of the plane left open when every tile is scaled by `scale` and
// then moved inward by `inset` (half the web between openings).
double tiling_open_fraction(const Tiling& tiling, double scale, double inset);

}  // namespace kolvo::product
