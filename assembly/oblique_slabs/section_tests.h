// The cross-section tests of two oblique slabs, seen along d, the unit
// direction of the line where their planes meet. A point lies in both slabs
// exactly when its coordinates across d fall in both thickness bands and, at
// the same y = d·X, in the parts of both faces that face each other. These
// give the quick answers; the slice sweep (slice_sweep.h) the exact one.
//
// Millimetres; a 2-D basis is two 3-D axes (a, b) taking p to (a·p, b·p).
// Clips run under the non-zero rule; a set's regions are `geometry::regions`.
#pragma once

#include <array>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// (x, y) -> (m[0]·x + m[1]·y, m[2]·x + m[3]·y).
using LinearMap2 = std::array<double, 4>;

// The slab's thickness band along its normal n, both sides moved in by the
// tolerance, across the region's x range along `dir`: the four corners
// s0·n + q0·dir, s0·n + q1·dir, s1·n + q1·dir, s1·n + q0·dir in the basis
// (a, b). Empty when the band is at most 2·tolerance + 1e-6 thick.
geometry::PolygonSet thickness_band_quad(const part::PlacedPart& slab, const part::Vec3& dir,
                                         const geometry::PolygonSet& region, double tolerance,
                                         const part::Vec3& a, const part::Vec3& b);

// The convex hull of the points (snapped to the 1e-9 grid, collinear points
// dropped), straight edges. Fewer than three hull vertices fail with
// "the points do not span an area: [Point { x: 0.0, y: 0.0 }, ...]" (the input).
Result<geometry::Polygon> hull_region(const std::vector<geometry::Point>& points);

// The L∞ distance from the polygon's centroid to the nearest line through one
// of its edges (edges of no length ignored), +∞ without edges: the square of
// that half-side around the centroid lies inside a convex polygon. Fails with
// the centroid's sentence for a polygon of no area.
Result<double> centroid_clearance(const geometry::Polygon& polygon);

// Fails with the polygon constructor's or the clip engine's sentence.
Result<geometry::PolygonSet> mapped_union(const std::vector<geometry::Polygon>& polygons, const LinearMap2& map);

// Whether region A cut to the x band [a0, a1] and region B cut to [b0, b1]
// share an extent along y longer than 1e-6 (no when either cut is empty).
// Fails only when the clip engine cannot finish a cut.
Result<bool> strip_pair_overlap(const geometry::PolygonSet& a, const geometry::PolygonSet& b, double a0, double a1,
                                double b0, double b1);

// Whether some region of P and some region of Q overlap in y by more than
// max(tolerance, 1e-6); NaN bounds are passed over and a NaN tolerance counts
// as 1e-6.
bool regions_overlap_along_y(const geometry::PolygonSet& p, const geometry::PolygonSet& q, double tolerance);

}  // namespace kolvo::assembly
