// The derived names of tab_mortise, pivot and edge_notch joints. A handler
// reads all its inputs in a fixed order before looking at the name, so an
// unknown name fails only after the joint's own keys are checked. Mm.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {

// top, band, root_run, mortise_width, mortise_height.
Result<ExprValue> tab_mortise_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

// hole_radius, keyhole_y.
Result<ExprValue> pivot_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

// notch_width only.
Result<ExprValue> edge_notch_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

}  // namespace kolvo::definition
