// Repair of one arc edge whose ends were computed separately (crossing points,
// offset corners): the centre moved onto the chord's perpendicular bisector so
// both ends lie on one circle, an edge that cannot be a sound arc made straight.
#pragma once

#include "geometry/edge_arc.h"
#include "geometry/point.h"

namespace kolvo::geometry {

// Ends whose distances from the centre differ by more than this share of the
// smaller one do not lie on one circle: the edge is not an arc of it.
inline constexpr double kArcRadiusMismatch = 0.1;

// Made exact, or straight when an end lies on the centre, the ends' radii
// differ by more than kArcRadiusMismatch, or the arc bulges less than 1e-9
// from its chord. A straight edge comes back unchanged.
EdgeArc repaired_arc(const EdgeArc& arc, Point p, Point q);

}  // namespace kolvo::geometry
