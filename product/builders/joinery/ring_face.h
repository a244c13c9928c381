// A ring panel's face feature cut in its engraving field: a window (rounded
// rectangle or a grille that may run round the ring) or a jack-o'-lantern face
// in one of four styles on the face grid. Millimetres, y up.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "classic", "scowl", "ghost", "grin" (exact), u mm per grid unit. Fails with
// "no face {}" or the shape constructors' messages.
Result<std::vector<geometry::Polygon>> jack_face_shapes(std::string_view style, double u, geometry::Point centre);

// Unchanged without one or for a window of no area. A rounded window is a
// hole, and an opening the nester may fill when both sides are at least twice
// the tool plus 10. Fails with "no face {}", the field's ordering messages,
// "{} has no {}", "{} is {}, not text", or the steps' messages.
Result<part::PartGeometry> cut_face_feature(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                      std::uint32_t position, const mark_base::Settings& settings);

}  // namespace kolvo::product
