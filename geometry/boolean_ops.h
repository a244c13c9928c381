// Boolean operations on polygon sets: one clip engine per call. All four read
// their arguments only and return a new set whose bounds and grid are not yet
// computed; outer rings come out counter-clockwise, holes clockwise.
#pragma once

#include <vector>

#include "geometry/clipper.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

// set minus the polygons, NonZero.
PolygonSet polygon_difference(const PolygonSet& set, const std::vector<Polygon>& polygons);
// a and b, NonZero.
PolygonSet polygon_intersection(const PolygonSet& a, const PolygonSet& b);
// first or second, NonZero.
PolygonSet polygon_union(const std::vector<Polygon>& first, const std::vector<Polygon>& second);
// Every set's rings as subject, in order, under `fill`. One set comes back as a
// deep copy without running the engine (its rings are not normalised); no sets
// give an empty set.
PolygonSet polygon_union_all(const std::vector<PolygonSet>& sets, FillRule fill);

}  // namespace kolvo::geometry
