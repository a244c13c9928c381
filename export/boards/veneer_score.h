// The veneer score lines of a piece: on a router job the face veneer tears
// where the cutter leaves it, so a line is engraved 0.1 mm inside every cut
// contour, corner reliefs included, in the material that stays. The back face
// gets the same lines mirrored about the board's vertical centre line.
// Millimetres, y up.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// The score rings: first the outline's (only when it is cut; less its relief
// circles for a bit of radius `cutter_radius`, its tab points kept sharp,
// shrunk by 0.1), then each hole's (with its relief circles, grown by 0.1),
// every ring the clip and offset give, in their order. The failures of the
// reliefs, the clip and the offset are passed on (kind 1).
Result<std::vector<geometry::Polygon>, nest::NestError> veneer_score_contours(const part::PartGeometry& piece,
                                                                             double cutter_radius);

// Each polygon mirrored about the vertical line x = c (its ring reversed, so
// it keeps its winding), in order; the first refusal is the result.
Result<std::vector<geometry::Polygon>, nest::NestError> mirror_polygon_list(std::span<const geometry::Polygon> polygons,
                                                                           double c);

}  // namespace kolvo::exporting
