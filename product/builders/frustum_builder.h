// The frustum's kind builder: one part of a triangular prism (a lantern, or a
// sign standing on three walls). A wall gets a row of slots at each end; a
// plate is the triangle across the prism's end, its tabs on the same row, with
// an optional window and the walls' names engraved along its edges. Then the
// part's sign sections and its maker's marks. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The face reader's failures; "{} is not part of a prism" for a plate whose
// part has no `frustum` section; then the window's keys, the joint row, the
// outline, the sign sections and the maker's marks, each failure unchanged. A
// far plate is the near one seen from its back (mirrored about x = face / 2).
Result<part::PartGeometry> build_frustum(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
