// Kind builders of a rack's members: the rail (ear, web, ledge finger-jointed),
// the full-depth shelf (nine roles from the shelf geometry), the cable manager's
// twist-lock fingers, and the baffle. Millimetres; sizes per the rack panel layout.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// By role ("ear", "web", "ledge"), then maker's marks. Fails with the layout's
// failures, "{} is not part of a rail", "no rail role {}",
// "a horizontal obround needs width >= height" (an ear too narrow for its slots).
Result<part::PartGeometry> build_rack_rail(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// By role (top, bar, rear, side, front, strap, support, counter, diagonal),
// then maker's marks. Fails with "{} is not part of a rack shelf", the
// layout's, supports' and vent's failures, "no shelf role {}".
Result<part::PartGeometry> build_rack_shelf(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// reach × the work-field height, hooks at the face's slot distances, free
// end's corners rounded. No maker's mark.
Result<part::PartGeometry> build_rack_manager_finger(definition::EvalScope& scope, std::string_view part);

// "baffle": the face's width between the ears less 2 mm, cheek slot rows and
// vents; "cheek": `gap` wide, tabbed into face and plate. No maker's mark.
// Fails with the face's failures, then "no baffle role {}".
Result<part::PartGeometry> build_rack_baffle(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
