// The gouge check of checked offsetting: no vertex of an offset may lie more
// than 0.01 mm closer to the input boundary than the offset distance. Only
// vertices are measured, so the check is a guard against gross failures (a
// lost loop, a wrong bridge), not a proof of the result.
#pragma once

#include <optional>

#include "geometry/geometry_error.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

// Distance from x to the nearest edge of any ring of the set, arc edges by
// their circles; the largest finite double for a set without rings.
// Cost: one pass over every edge.
double distance_to_boundary(const PolygonSet& set, Point x);

// The OffsetGouged error of the first result vertex (in ring and vertex order)
// that lies more than 0.01 closer to the input boundary than |d|, if any.
// Cost: result vertices × input edges.
std::optional<GeometryError> find_offset_gouge(const PolygonSet& input, const PolygonSet& result, double d);

}  // namespace kolvo::geometry
