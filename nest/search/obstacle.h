// What the placement search sees of a board: each placed shape as an Obstacle
// prepared once (rings, edge bands, bounds, hull, holes), as it is tested many
// times; and the order the nest takes its parts in. Millimetres, y up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "nest/nest_engine.h"
#include "nest/records.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

// A hole's edge bands, made by the first test that asks (of any thread) and
// kept: only a shape within the hole's box is ever tested against them, and
// most holes (vents, drillings, slots) are smaller than every part of a nest,
// yet a vented board holds thousands of them in every pass's obstacles. A
// copy takes what is made by then; a race makes the bands twice, keeping one.
class HoleEdges {
 public:
  struct Made {
    EdgeBands bands;
    EdgeBands columns;  // EdgeBands::build_transposed of the points, for rises inside the hole
  };
  HoleEdges() = default;
  // Made already (a test's own bands).
  explicit HoleEdges(Made made) : made_(new Made(std::move(made))) {}
  HoleEdges(const HoleEdges& other);
  HoleEdges& operator=(const HoleEdges& other);
  HoleEdges(HoleEdges&& other) noexcept : made_(other.made_.exchange(nullptr, std::memory_order_acq_rel)) {}
  HoleEdges& operator=(HoleEdges&& other) noexcept;
  ~HoleEdges() { delete made_.load(std::memory_order_acquire); }
  // The bands of `points`, the ring this belongs to.
  const Made& of(const Ring& points) const;
  // What is made by now, else none.
  const Made* made() const { return made_.load(std::memory_order_acquire); }

 private:
  mutable std::atomic<const Made*> made_{nullptr};
};

struct ObstacleHole {
  Ring points;
  Bounds bounds;
  HoleEdges edges;
  const EdgeBands& bands() const { return edges.of(points).bands; }
  const EdgeBands& columns() const { return edges.of(points).columns; }
};

// A side of a ring's region: the region, and every place its point tests take
// for inside, lies where nx * x + ny * y <= reach ((nx, ny) of unit length up
// to rounding; reach a margin, far above that rounding, beyond the ring's
// furthest point). A place beyond lies outside by more than the margin.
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
  // A box inside the outline, holes left out: the core for every shape no hole
  // can hold (refusing_core). Beside the core and hole extents, as the fit
  // tests read the four together.
  Bounds solid_core = kNoBox;
  // A box inside the outline that meets no hole's box: refuses every shape
  // whose collision ring a hole holds (the core where there are no holes).
  Bounds material_core = kNoBox;
  double widest_hole = 0;   // the largest hole width; 0 without holes
  double tallest_hole = 0;  // the largest hole height; 0 without holes
  std::vector<ObstacleHole> holes;

  static Obstacle from_placed(const PlacedShape& shape);
  // Outline, box, bands and columns only, for the overlap test and the slide
  // gaps: the rest costs a pass over a long ring each (a core a box search).
  static Obstacle outline_only(const Ring& outline);
};

// The most hull edges that give a side.
inline constexpr std::size_t kHullSides = 32;

// Along every edge up to kHullSides, else kHullSides spread over them, each
// reaching the ring's furthest point plus `margin`; none for fewer than three
// points or a coordinate that is not finite.
std::vector<HalfPlane> ring_sides(const Ring& ring, double margin);

std::vector<Obstacle> obstacles_of(const std::vector<PlacedShape>& shapes);

// Whether the shape's in-hole box is no wider than the obstacle's widest hole
// and no taller than its tallest (without holes, only a shape of no extent is).
inline bool within_hole_extents(const PartShape& shape, const Obstacle& o) {
  return shape.in_hole_bounds.max_x - shape.in_hole_bounds.min_x <= o.widest_hole + 1e-6 &&
         shape.in_hole_bounds.max_y - shape.in_hole_bounds.min_y <= o.tallest_hole + 1e-6;
}

inline bool may_hold_in_hole(const PartShape& shape, const Obstacle& o) {
  return !o.holes.empty() && within_hole_extents(shape, o);
}

// The box that refuses every place where the shape's collision core meets it:
// the core (the material core where the shape's collision ring is its in-hole
// ring), or the solid core when no hole can hold the shape (the outline is
// then solid to it: a shape too large for every hole meeting a hole's inside
// would cross the outline around it).
inline const Bounds& refusing_core(const PartShape& shape, const Obstacle& o) {
  // may_hold_in_hole without its look at the holes themselves: without
  // holes the cores are one box, so either answer gives it. A shape held in a
  // hole keeps only the in-hole clearance there: its collision ring lies in
  // the hole only where the two rings are one.
  if (!within_hole_extents(shape, o)) return o.solid_core;
  return shape.in_hole_is_collision ? o.material_core : o.core;
}

// core_source's core moved by core_move, when the outline is that ring so moved
// to the bit and coordinates are small enough for the core's inset to dwarf
// the move's rounding. Nothing otherwise, and for a shape with holes.
std::optional<Bounds> moved_core(const PlacedShape& shape);
// The solid core, for a shape with holes too.
std::optional<Bounds> moved_outline_core(const PlacedShape& shape);

// The parts in placement order: larger outline bounding-box area first (IEEE
// total order), then smaller id; a stable sort of a copy sharing the polygons.
std::vector<NestPart> sorted_nest_parts(const std::vector<NestPart>& parts);

}  // namespace kolvo::nest
