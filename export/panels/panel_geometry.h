// The panel builder's offsets and clips, failing as geometry failures (kind 1):
// offsets on the calling thread with default round joins, clips under the
// non-zero rule. Internal to export/panels.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "nest/nest_error.h"

namespace kolvo::exporting {

Result<geometry::PolygonSet, nest::NestError> offset_set(const geometry::PolygonSet& set, double distance);
Result<geometry::PolygonSet, nest::NestError> clip_difference(const geometry::PolygonSet& subject,
                                                              const std::vector<geometry::Polygon>& clip);
Result<geometry::PolygonSet, nest::NestError> clip_intersection(const geometry::PolygonSet& a,
                                                                const geometry::PolygonSet& b);
// Every set's rings as one subject; one set comes back as a copy, none as the
// empty set.
Result<geometry::PolygonSet, nest::NestError> union_sets(const std::vector<geometry::PolygonSet>& sets);

}  // namespace kolvo::exporting
