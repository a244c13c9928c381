// The kind builders of the three box inserts built of boards: the organiser
// tray (`tray`), the egg-crate divider (`divider`) and the divider tray
// (`divider_tray`). Each finds its part's section, resolves the layout, reads
// the part's role and hands the role to one panel operation of the kind's
// geometry; the geometry, its holes, slots and marks are that operation's.
// None of them declines a part.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Roles "bottom", "front", "back", "left_side", "right_side". Fails with "{}
// is not part of a tray", the layout's sentences, "a tray part has a role"
// (no role, or one that is not a text), "no tray role {}" (the role as
// written), or the panel's own sentence.
Result<part::PartGeometry> build_tray_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Roles "long" and "cross". Fails with "{} is not part of a divider", the
// layout's sentences, "no divider role {}" with the role shown as Some("…")
// or, when it is missing or not a text, None; or the board's own sentence.
Result<part::PartGeometry> build_divider_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Roles "bottom", "front", "back", "left_side", "right_side", "comb",
// "divider". Fails with "{} is not part of a divider tray", the layout's
// sentences, "no divider tray role {}" (the role shown as for the divider),
// or the panel's own sentence.
Result<part::PartGeometry> build_divider_tray_part(definition::EvalScope& scope, std::string_view part,
                                             const mark_base::Settings& settings);

}  // namespace kolvo::product
