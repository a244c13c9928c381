// The upright fob kind's piece (keychain, zipper pull): the outline of its
// shape, the part's holes, and each active `upright_face` in list order, on
// the front or, for a face whose `back` is true, on the back face. The fob
// takes neither face marks nor a maker's mark.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The piece, or the first failure: the shape, `t`, the outline, a hole, a
// face's `when`, its `back` ("expected true or false, got {}") or its
// engraving.
Result<part::PartGeometry> build_upright_fob(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
