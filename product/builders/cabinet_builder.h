// The cabinet kind builder: a carcass panel by its `cabinet` role; sides and
// top/bottom from the cabinet geometry, the back here (tabs on the mortises'
// spans). No marks. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "side_left", "side_right" (the left seen from its back, slide marks
// mirrored), "top_bottom" or "back" (named "back" whatever the part's name).
// Fails with the layout's or role reader's failures, else "no cabinet role {}".
Result<part::PartGeometry> build_cabinet(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
