// What the placement search sees of a board: the shapes already placed on it,
// each kept as the PlacedShape a placement produced and as the Obstacle
// prepared from it once (copied rings, edge bands, bounds, hull, holes), since
// an obstacle is tested many times. Also the order the nest takes its parts in.
// Millimetres, y up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nest/nest_engine.h"
#include "nest/records.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

struct ObstacleHole {
  Ring points;
  EdgeBands bands;
  Bounds bounds;
};

// A side of a ring's region: every place of it, and every place the ring's
// point tests take for inside, lies where nx * x + ny * y <= reach ((nx, ny)
// is of unit length up to rounding; reach holds a margin above the furthest
// point of the ring along it, far above that rounding). A place beyond it lies
// outside by more than the margin.
struct HalfPlane {
  double nx = 0;
  double ny = 0;
  double reach = 0;
};

struct Obstacle {
  Ring outline;
  EdgeBands bands;
  EdgeBands columns;  // EdgeBands::build_transposed of the outline
  Ring falling;       // the outline's corners, highest first
  bool falling_ordered = false;  // no corner's height is NaN, so the sort above is an order
  Ring rightmost;                  // the outline's corners, greatest x first
  bool rightmost_ordered = false;  // no corner's x is NaN, so the sort above is an order
  Bounds bounds;
  Ring hull;  // hull_or_points of the outline
  bool hull_convex = false;  // the hull is the outline's convex hull (not its points)
  EdgeBands hull_bands;  // of the hull, for the point tests against it
  std::vector<HalfPlane> hull_sides;  // outward sides along up to kHullSides of the hull's edges
  Bounds core = kNoBox;  // a box wholly inside the outline; none for an outline with holes
  // A box wholly inside the outline, its holes left out: the core for every
  // shape no hole can hold (refusing_core); the core itself without holes.
  // Beside the core and the holes' extents, as the fit tests read the four
  // together for every obstacle near a place.
  Bounds solid_core = kNoBox;
  double widest_hole = 0;   // the largest hole width; 0 without holes
  double tallest_hole = 0;  // the largest hole height; 0 without holes
  std::vector<ObstacleHole> holes;

  static Obstacle from_placed(const PlacedShape& shape);
  // The ring alone, for the overlap test and the slide gaps, which read only
  // its outline, box, bands and columns: no hull, core, holes or sorted
  // corners, each a pass over a long ring (a core a search over boxes).
  static Obstacle outline_only(const Ring& outline);
};

// How many of a hull's edges give it a side at most.
inline constexpr std::size_t kHullSides = 32;

// The sides of the ring along its edges (every one for up to kHullSides
// edges, else kHullSides spread over them), each reaching the furthest of
// the ring's points plus `margin`; none for fewer than three points or a
// coordinate that is not finite.
std::vector<HalfPlane> ring_sides(const Ring& ring, double margin);

std::vector<Obstacle> obstacles_of(const std::vector<PlacedShape>& shapes);

// Whether the shape's in-hole box is no wider than the obstacle's widest hole
// and no taller than its tallest (without holes, only a shape of no extent is).
inline bool within_hole_extents(const PartShape& shape, const Obstacle& o) {
  return shape.in_hole_bounds.max_x - shape.in_hole_bounds.min_x <= o.widest_hole + 1e-6 &&
         shape.in_hole_bounds.max_y - shape.in_hole_bounds.min_y <= o.tallest_hole + 1e-6;
}

// Whether a hole of the obstacle may be wide and tall enough to hold the shape.
inline bool may_hold_in_hole(const PartShape& shape, const Obstacle& o) {
  return !o.holes.empty() && within_hole_extents(shape, o);
}

// The obstacle's box that refuses every place where the shape's collision
// core meets it: its core, or for a holed outline none of whose holes can
// hold the shape, its solid core. The fit test then treats that outline as
// solid (a shape too large for every hole that met a hole's inside would
// cross the outline around it), so the holes refuse nothing more.
inline const Bounds& refusing_core(const PartShape& shape, const Obstacle& o) {
  // may_hold_in_hole without its look at the holes themselves: without
  // holes the two cores are one box, so either answer gives it.
  return within_hole_extents(shape, o) ? o.core : o.solid_core;
}

// The core of the placed outline from its core_source: that ring's core moved
// by core_move, when the outline is exactly that ring so moved (to the bit)
// and the coordinates are small enough for the core's inset to dwarf the
// move's rounding. Nothing otherwise, and for a shape with holes.
std::optional<Bounds> moved_core(const PlacedShape& shape);
// The same core for the outline with its holes left out (the solid core), for
// a shape with holes too.
std::optional<Bounds> moved_outline_core(const PlacedShape& shape);

// The parts in placement order: larger outline bounding-box area first (IEEE
// total order), then smaller id; a stable sort of a copy sharing the polygons.
std::vector<NestPart> sorted_nest_parts(const std::vector<NestPart>& parts);

}  // namespace kolvo::nest
