// The elements whose drawing is not in the program yet, with the part of their
// work that is: each walks its own entries of the part's `marks` list, so a
// part without such entries (or whose entries' conditions are all false) is
// given back unchanged, and the first entry that would draw fails as not
// built yet.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark/base/settings.h"
#include "product/expr/eval_scope.h"
#include "product/part/part_geometry.h"

namespace kolvo::product {


// `box_vents` entries.
Result<PartGeometry> add_box_vents(PartGeometry part, EvalScope& scope, std::string_view part_name,
                                   const mark::Settings& settings);

}  // namespace kolvo::product
