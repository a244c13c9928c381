// Kind builders of `tray`, `divider` and `divider_tray`: each resolves the
// layout, reads the role and hands it to one panel operation of the kind's
// geometry, which owns holes, slots and marks. None declines a part.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Roles "bottom", "front", "back", "left_side", "right_side". Fails with
// "{} is not part of a tray", the layout's sentences, "a tray part has a role"
// (none, or not a text), "no tray role {}" (as written), or the panel's sentence.
Result<part::PartGeometry> build_tray_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Roles "long" and "cross". Fails with "{} is not part of a divider", the
// layout's sentences, "no divider role {}" (Some("…"), or None when missing or
// not a text), or the board's sentence.
Result<part::PartGeometry> build_divider_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Roles "bottom", "front", "back", "left_side", "right_side", "comb",
// "divider". Fails with "{} is not part of a divider tray", the layout's
// sentences, "no divider tray role {}" (the role shown as for the divider),
// or the panel's own sentence.
Result<part::PartGeometry> build_divider_tray_part(definition::EvalScope& scope, std::string_view part,
                                             const mark_base::Settings& settings);

}  // namespace kolvo::product
