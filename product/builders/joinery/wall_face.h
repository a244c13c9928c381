// A wall part's face feature (its first enabled `jack_face` or `window`) and
// whether it differs per position: a pattern or box vent grille running round
// the walls gives each position its stretch, so the part is built per position
// and its copies numbered.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// None without one or without a definition. A failing `when` ends the walk
// with its error, even when a later entry would have decided.
Result<std::optional<definition::SpecTable>> first_face_feature(definition::EvalScope& scope, std::string_view part);

// Every fretwork name but those drawn to a panel's own field (sunburst,
// skyline, chevrons, halftone), and any other name but `rect` (exact).
bool window_pattern_wraps(std::string_view pattern);

// A window whose `wrap` is the text yes and whose pattern wraps, or a wrapping
// enabled `box_vents` mark. Fails with "{} has no {}", "{} is {}, not text",
// or the conditions' and readers' messages.
Result<bool> needs_panel_per_position(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
