// Putting one extra shape (an order's label) into a laid-out board without
// moving anything: the cached placement search on a rectangle of the board,
// fixed shapes and placed parts as obstacles in the rectangle's coordinates.
// Millimetres, y up; a quarter turn maps (x, y) to (-y, x).
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "nest/nest_engine.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// A rectangle of a board: corner (x, y), extents along x and y.
struct BoardRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double length = 0;
};

// The outline turned, chorded and moved so its bounds start at the placement's
// corner, the holes with it; footprint and outline are the same ring.
Result<nest::PlacedShape, nest::NestError> placed_shape_of(const nest::NestPart& part,
                                                           const nest::Placement& placement);

// The fixed shapes moved by (dx, dy), in order; the first refusal ends it.
Result<std::vector<geometry::Polygon>, nest::NestError> obstacles_in_rect(const std::vector<geometry::Polygon>& shapes,
                                                                         double dx, double dy);

// Where the part goes in the rectangle (board coordinates, the part's id, the
// quarter turns chosen), keeping `spacing` from the placed parts and the fixed
// shapes; none when it does not fit. A placement naming no part of `parts`
// (indexed by id) fails with "no shape {id} to place".
Result<std::optional<nest::Placement>, nest::NestError> place_one_part(
    const nest::NestPart& part, const std::vector<nest::NestPart>& parts,
    const std::vector<nest::Placement>& placements, double spacing, const BoardRect& rectangle,
    const std::vector<geometry::Polygon>& fixed_shapes);

}  // namespace kolvo::job
