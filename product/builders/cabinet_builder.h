// The cabinet's kind builder: one carcass panel by the role its `cabinet`
// section names. The sides and the top/bottom come from the cabinet geometry;
// the back is built here, its tabs on the same spans as the mortises that take
// them. A cabinet panel carries no marks. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The panel of the part's role: "side_left", "side_right" (the left side seen
// from its back, its slide marks mirrored with it), "top_bottom" or "back"
// (named "back" whatever the part is called). The layout's and the role
// reader's failures, then "no cabinet role {}" for any other role text.
Result<part::PartGeometry> build_cabinet(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
