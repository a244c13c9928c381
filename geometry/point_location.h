// Where a point lies with respect to a ring or a region, and the split of a
// region into its outer rings with their holes.
//
// Conventions: y up; outer rings are counter-clockwise (positive area), holes
// clockwise. A point within 1e-9 of an edge (arcs: within 2e-9·r of the circle
// in squared terms) is on the boundary. A single ring answers by the non-zero
// rule with its true arcs; a set answers by the even-odd rule over the rings
// whose padded boxes hold the point, testing arc edges by their chords.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"

namespace kolvo::geometry {

class Polygon;
class PolygonSet;

enum class Location : std::uint8_t { Inside = 0, Outside = 1, OnBoundary = 2 };

// How many times the ring winds counter-clockwise around p, arc edges by their arcs.
std::int32_t winding_number(const Polygon& polygon, Point p);

Location locate_point(const Polygon& polygon, double x, double y);

// Builds the set's grid on first use; each query then touches one grid cell.
Location locate_point(const PolygonSet& set, double x, double y);

// One set per outer ring, holding that ring and the holes whose first vertex it
// contains (the smallest containing outer ring wins); holes inside no outer ring
// and rings of zero or NaN area are left out. A set with fewer than two outer
// rings comes back whole, as a single copy; a set without rings as no sets.
std::vector<PolygonSet> regions(const PolygonSet& set);

}  // namespace kolvo::geometry
