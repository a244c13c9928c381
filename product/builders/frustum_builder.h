// The frustum kind builder: a triangular prism's part (a lantern or sign). A
// wall gets slots at each end; a plate is the end triangle, tabbed on the same
// row, with an optional window and the walls' names along its edges; then sign
// sections and maker's marks. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A far plate is the near one seen from its back (mirrored about x = face / 2).
// Fails with the face reader's failures, "{} is not part of a prism" for a plate
// without `frustum`, then the window's, joint row's, outline's, signs' or marks', unchanged.
Result<part::PartGeometry> build_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
