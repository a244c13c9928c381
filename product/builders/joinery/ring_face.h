// The face feature of a ring panel cut through it inside its engraving field:
// a window (a rounded rectangle, or a patterned grille that may run on round
// the ring) or a jack face, the carved face of a jack-o'-lantern in one of
// four styles drawn on the face grid. Millimetres, y up.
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

// The shapes of a jack face style ("classic", "scowl", "ghost", "grin", exact)
// at u mm per grid unit about the field's centre. Fails with "no face {}" or
// the shape constructors' messages.
Result<std::vector<geometry::Polygon>> jack_face_shapes(std::string_view style, double u, geometry::Point centre);

// The part with its face feature cut (unchanged without one, or for a window
// whose field has no area). A rounded window is one hole, and also an opening
// the nester may fill when both sides are at least twice the tool plus 10.
// Fails with "no face {}", the field's ordering messages, "{} has no {}",
// "{} is {}, not text", or the messages of the steps.
Result<part::PartGeometry> cut_face_feature(definition::EvalScope& scope, part::PartGeometry part, std::string_view part_name,
                                      std::uint32_t position, const mark_base::Settings& settings);

}  // namespace kolvo::product
