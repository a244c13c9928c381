// The gouge check of checked offsetting: no vertex of an offset may lie more
// than 0.01 mm closer to the input boundary than the offset distance. Only
// vertices are measured, so the check is a guard against gross failures (a
// lost loop, a wrong bridge), not a proof of the result.
#pragma once

#include <optional>
#include <string>

#include "geometry/geometry_error.h"
#include "geometry/offset.h"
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

// For the tests, the first fault of a raw ring from offset_ring, in a
// sentence: a vertex or arc centre not finite, arc entries not one per vertex,
// or a vertex farther from the input than its joins reach (self-overlap is the
// union's to clean). Cost: ring vertices × input edges.
std::optional<std::string> find_offset_ring_fault(const Polygon& input, const RingOffsetParams& params,
                                                  const Polygon& ring);

}  // namespace kolvo::geometry
