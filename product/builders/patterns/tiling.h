// The seven periodic tilings with more than one tile shape per period (codes
// 4 to 10 of tile_pattern.h), a convex tile's inward offset and a tiling's open
// fraction, which hole sizing relies on. Unscaled units, y up, tiles
// counter-clockwise; principal tiles have inradius exactly 1, so scale s makes
// it s. Built once per process on first use, then read-only (shared lock-free).
#pragma once

#include <vector>

#include "geometry/point.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {

struct Tiling {
  // Per tile, the mean of its vertices, unit-cell coordinates.
  std::vector<geometry::Point> centres;
  // Per tile, same order, vertices relative to the centre, counter-clockwise.
  // A lattice cell's tile index points into both lists.
  std::vector<std::vector<geometry::Point>> tiles;
  geometry::Point a;         // first lattice vector, always (ax, 0)
  geometry::Point b;         // second lattice vector (bx, by)
  double cell_area = 0.0;    // ax × by, one period
  double max_radius = 0.0;   // farthest vertex from its own tile's centre
  double min_inradius = 1.0; // smallest tile inradius found by bisection, at most 1
};

// nullptr for codes 0 to 3 (laid out by the cell geometry) and above 10. Built
// on the first call for its code (concurrent first callers wait for it); lives
// for the rest of the program.
const Tiling* vent_tiling(TilePattern pattern);

// Lattice a = (ax, 0), b = (bx, by); tiles in unit-cell coordinates, clockwise
// ones stored reversed; inradii from 80 bisection steps of `inset_convex_polygon`.
Tiling build_tiling(double ax, double bx, double by, const std::vector<std::vector<geometry::Point>>& tiles);

// One rhombic period of the triangular lattice: up (0,0), (side,0),
// (side/2, side·√3/2) and down (side,0), (3·side/2, side·√3/2), (side/2, side·√3/2).
std::vector<std::vector<geometry::Point>> triangle_pair(double side);

// Every edge of a counter-clockwise convex polygon moved in by `distance`;
// empty when an edge reverses or collapses (at or beyond the inradius).
std::vector<geometry::Point> inset_convex_polygon(const std::vector<geometry::Point>& polygon, double distance);

// Open share of the plane with tiles scaled by `scale`, then inset by `inset`
// (half the web between openings).
double tiling_open_fraction(const Tiling& tiling, double scale, double inset);

}  // namespace kolvo::product
