// Boolean operations on polygon sets, one clip engine per call. Results' bounds
// and grid are not yet computed; outer rings counter-clockwise, holes
// clockwise. When the sweep meets an inconsistency the partial rings are
// dropped and the call fails with clip_sweep_failure.
#pragma once

#include <vector>

#include "geometry/clipper.h"
#include "geometry/geometry_error.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

// A sweep that stopped early:
// "degenerate input: the clip engine could not complete the sweep of these rings".
GeometryError clip_sweep_failure();

// `result` when the clipper's last sweep ran to its end, else the sweep
// failure. Every caller driving a Clipper itself passes its result through here.
GeometryResult<PolygonSet> clip_result(const Clipper& clipper, PolygonSet result);

// set minus the polygons, NonZero.
GeometryResult<PolygonSet> polygon_difference(const PolygonSet& set, const std::vector<Polygon>& polygons);
// a and b, NonZero.
GeometryResult<PolygonSet> polygon_intersection(const PolygonSet& a, const PolygonSet& b);
// first or second, NonZero.
GeometryResult<PolygonSet> polygon_union(const std::vector<Polygon>& first, const std::vector<Polygon>& second);
// Every set's rings as subject, in order, under `fill`. One set comes back as a
// deep copy without running the engine (its rings are not normalised); no sets
// give an empty set.
GeometryResult<PolygonSet> polygon_union_all(const std::vector<PolygonSet>& sets, FillRule fill);
// subject `op` clip under `fill`: the one call for what the three above do not
// name, so that no caller drives the engine by hand.
GeometryResult<PolygonSet> polygon_clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip,
                                        ClipOp op, FillRule fill);

}  // namespace kolvo::geometry
