// Independent references for the clip engine's tests, compiled once: Clipper 1
// (integer arithmetic, every fill rule, self-crossing input), a slab-sum area
// for straight-edged input of any fill rule, Boost.Geometry (valid simple
// input only, through boost_reference.h), and a validity check of a result
// through an exact test and Boost's `is_valid`, with each hole given to the
// outer ring that covers it.
#pragma once

#include <string>
#include <vector>

#include "geometry/clipper.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "tests/support/boost_reference.h"

namespace kolvo::geometry::testing {

// Clipper 1 works on 64-bit integers. The scale is a power of two that puts the
// largest coordinate near 2^50, so rounding to the grid moves a vertex by about
// 1e-15 of the input's extent and the reference area keeps far more than 1e-9
// relative accuracy. Arcs are cut into chords of 0.002 radians.
class ClipperReference {
 public:
  explicit ClipperReference(double max_abs);

  double area(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
              FillRule fill) const;

 private:
  double scale_ = 1.0;
};

// A third, exact-minded reference for straight-edged input of any fill rule:
// the plane is cut into vertical slabs at every vertex and every crossing of
// two edges, so that inside a slab no two edges cross; the edges spanning a
// slab are ordered by height, the winding numbers of both roles counted
// upwards, and each trapezoid between two neighbours that the operation keeps
// is added. Quadratic in the crossings: for small fixtures and for settling a
// disagreement with Clipper 1, which itself goes wrong on some inputs with
// coincident edges.
double slab_area(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
                 FillRule fill);

// The ring as Boost's reference shape, arcs cut into chords of 0.002 radians.
reference::Shape to_boost(const Polygon& p);

// Boost's area of `op` applied to the two sets of shapes.
inline double boost_area(const reference::Shapes& a, const reference::Shapes& b, ClipOp op) {
  return reference::boolean_area(a, b, op);
}

// Boost's spike test calls three points collinear when their cross product is
// within 2.2e-16 × max(1, the larger coordinate difference): below 1 mm that
// bound is absolute, so a real corner with legs of a few nanometres (a float
// ring at 1e-5 scale, vertices 1e-9 apart) counts as a spike, while above
// 1 mm only near-exact reversals do. Spikes are therefore judged here, by the
// engine's tolerance: a vertex where the ring turns back (an acute turn) with
// the shorter leg's end within the tolerance of the longer leg's line, a
// sliver narrower than the tolerance. A leg no longer than twice the
// tolerance makes no sliver: its ends are a near-double point, which is below
// what the check judges (vertices 1e-9 apart meeting a corner).
std::string spike_problem(const std::vector<Point>& ring);

// Boost's verdict on rings (outer rings counter-clockwise, holes clockwise)
// scaled by `factor`: empty when valid, spikes left to spike_problem.
std::string boost_ring_problem(const std::vector<std::vector<Point>>& rings, const std::vector<bool>& is_hole,
                               double factor);

// Empty when the result is a valid multipolygon (no ring crossing or
// overlapping another or itself, every hole inside an outer ring, outer rings
// meeting only at points, no polygon's interior cut apart) with no spike by
// spike_problem; otherwise what is wrong.
//
// The exact check of clip_exact.h judges every result. Boost's is_valid is a
// second judge, but Boost 1.74 judges a copy rounded to 1e7 steps of the
// extent, with a scale factor that is itself rounded: where some vertex lies
// closer to an edge than a few steps its verdict is about the rounding, and
// it is not asked; elsewhere a report of Boost's stands only if Boost makes it
// for the same rings scaled by 2^-10 and 2^10 too (scaling by a power of two
// is exact, so it changes no crossing or touch). Lattice rings at 1e3 have
// shown reports at one scale that vanish at the others. Where three or more
// rings meet at one point, Boost's reports of intersecting interiors or a
// disconnected interior are not taken (lattice unions at 1e6 have shown them
// at every scale for valid rings); the exact check's winding numbers around
// such points judge them.
std::string result_problem(const PolygonSet& set);

}  // namespace kolvo::geometry::testing
