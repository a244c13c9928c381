// The kind builders of a rack's own members: the rail (ear, web and ledge,
// finger-jointed to one another), the full-depth shelf hung from a face plate
// (its nine roles' pieces come from the rack shelf geometry) and the cable
// manager's fingers, which plug into their face plate with twist-lock hooks.
// Millimetres; the rack's standard sizes are those of the rack panel layout.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The rail piece of the section's role ("ear", "web", "ledge"), then its
// maker's marks: the layout's failures, "{} is not part of a rail", "no rail
// role {}", "a horizontal obround needs width >= height" for an ear too narrow
// for its screw slots.
Result<part::PartGeometry> build_rack_rail(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The shelf piece of the section's role (top, bar, rear, side, front, strap,
// support, counter, diagonal), then its maker's marks: "{} is not part of a
// rack shelf", the layout's, supports' and vent's failures, "no shelf role {}".
Result<part::PartGeometry> build_rack_shelf(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// One cable-manager finger: reach × the face's work-field height, its hooks
// along the side that plugs into the face at the face's slot distances, its
// free end's corners rounded. No maker's mark.
Result<part::PartGeometry> build_rack_manager_finger(definition::EvalScope& scope, std::string_view part);

// A baffle plate ("baffle", the face's width between the ears less 2 mm, with
// the cheeks' slot rows and its vents) or a cheek ("cheek", `gap` wide, tabbed
// into the face and the plate). No maker's mark. The face's failures, then
// "no baffle role {}".
Result<part::PartGeometry> build_rack_baffle(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
