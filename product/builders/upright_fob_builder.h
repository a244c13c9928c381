// The upright fob (keychain, zipper pull): outline, holes, each active
// `upright_face` in order on the front (the back with `back`). No face marks,
// no maker's mark.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fails at the first of shape, `t`, outline, a hole, a face's `when`, `back`
// ("expected true or false, got {}") or engraving.
Result<part::PartGeometry> build_upright_fob(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
