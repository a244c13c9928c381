// The exact stage of the oblique slab test: is there a height y along the line
// d where two slabs' planes meet, a position xD across slab D and xP across
// slab P, with (xD, y) in D's region A, (xP, y) in P's region B and (xD, xP)
// in one polygon of the cross-section set S? Then the slabs share a point.
//
// The common y range is cut at every vertex and arc top or bottom of A and B,
// so in a slice each boundary piece is one line or monotone half-arc. Each
// slice is a linear feasibility problem in y, arcs replaced by straight bounds
// that let through at least (outer) or at most (inner) what the arc does; an
// undecided slice is halved, at most 40 times, then counts as touching. Every
// constraint needs 1e-6 to spare, so merely touching slabs are apart. Nothing
// here fails.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::assembly {

// One piece of a region's boundary as x(y) over a slice: a line
// x = x0 + slope·y, or a half circle x = cx + side·√max(r² − (y − cy)², 0)
// (side +1 the right half, −1 the left).
struct Crossing {
  enum class Kind : std::uint8_t { Line, Arc };
  Kind kind = Kind::Line;
  double x0 = 0.0;
  double slope = 0.0;
  double r = 0.0;
  double side = 1.0;
  double cx = 0.0;
  double cy = 0.0;

  static Crossing line(double x0, double slope) { return {Kind::Line, x0, slope, 0.0, 1.0, 0.0, 0.0}; }
  static Crossing arc(double r, double side, double cx, double cy) { return {Kind::Arc, 0.0, 0.0, r, side, cx, cy}; }
  double x_at(double y) const;
};

// The region holds x between its left and right crossing.
struct Span {
  Crossing left;
  Crossing right;
};

// The points with nx·x + ny·y <= c; (nx, ny) of unit length.
struct HalfPlane {
  double nx = 0.0;
  double ny = 0.0;
  double c = 0.0;
};

// x = k + s·y over a slice.
struct LinearBound {
  double k = 0.0;
  double s = 0.0;
};

// One slice's question: the spans a (of A) and b (of B) against one polygon q
// of S, whose x is the position across D and y the position across P.
struct SliceProblem {
  Span a;
  Span b;
  std::vector<HalfPlane> half_planes;
  geometry::Rect q_box;
  bool all_lines = false;
};

bool sweep_section_contact(const geometry::PolygonSet& a, const geometry::PolygonSet& b,
                           const std::vector<geometry::Polygon>& s);

// The spans of the rings at height h, ordered by x at h; holes take part like
// any ring, so the spans are the intervals inside the region. An edge that only
// touches y = h gives no crossing.
std::vector<Span> spans_at_height(const std::vector<geometry::Polygon>& polygons, double h);

// The half-planes of q's edges (the side holding q), the same for a ring and
// its reverse; edges of no length skipped.
std::vector<HalfPlane> polygon_half_planes(const geometry::Polygon& q);

// Whether the slice problem has a solution with y in [ya, yb], halving an
// undecided slice down to 40 levels (or `depth`, when that is deeper).
bool slice_feasible(const SliceProblem& problem, double ya, double yb, int depth);

// Whether the y in [ya, yb] meeting every constraint of the four bounds
// (a.left, a.right, b.left, b.right) form an interval longer than 1e-9.
bool linear_bounds_feasible(const SliceProblem& problem, const LinearBound (&bounds)[4], double ya, double yb);

}  // namespace kolvo::assembly
