// Building blocks of the outline language of part definitions: the gabled
// house outline, the number argument of a path step, and one vertex of a path
// (a plain point or a corner rounded by a radius) appended to the contour.
#pragma once

#include <optional>
#include <variant>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/contour_builder.h"

namespace kolvo::mark {

// A rectangle w by h from (0, 0) whose top is a gable g high, apex at the
// middle: (0, 0), (w, 0), (w, h − g), (w/2, h), (0, h − g).
Result<geometry::Polygon> house_outline(double w, double h, double g);

// One number argument: "a path argument is missing" when absent, the
// evaluation's error, or "expected a number, got {}".
Result<double> path_argument(definition::EvalScope& scope, const definition::TomlValue* value);

struct RoundedCorner {
  double radius = 0.0;
  geometry::Point at;
};
using PathVertex = std::variant<geometry::Point, RoundedCorner>;

// A point: a straight edge to it. A rounded corner at C between `before` and
// `after`: a straight edge to C − r·u1, then the shorter arc to C + r·u2 about
// C − r·u1 + r·u2 (u1, u2 the unit directions in and out). A corner with a
// neighbour at its own point has no direction there and leaves
// "a rounded corner at ({}, {}) has a neighbour at the same point" in the builder.
part::ContourBuilder path_corner_step(part::ContourBuilder builder, const PathVertex& vertex,
                                         geometry::Point before, geometry::Point after);

}  // namespace kolvo::mark
