// Veneer score lines: on a router job the face veneer tears where the cutter
// leaves it, so a line is engraved 0.1 mm inside every cut contour, reliefs
// included, in the material that stays; mirrored for the back face.
// Millimetres, y up.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// The outline's first (only when cut; less its relief circles for
// `cutter_radius`, tab points sharp, shrunk by 0.1), then each hole's (with
// its reliefs, grown by 0.1), every ring clip and offset give, in order.
// Relief, clip and offset failures are passed on (kind 1).
Result<std::vector<geometry::Polygon>, nest::NestError> veneer_score_contours(const part::PartGeometry& piece,
                                                                             double cutter_radius);

// Rings reversed so they keep their winding; the first refusal is the result.
Result<std::vector<geometry::Polygon>, nest::NestError> mirror_polygon_list(std::span<const geometry::Polygon> polygons,
                                                                           double c);

}  // namespace kolvo::exporting
