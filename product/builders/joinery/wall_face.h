// Which face feature a wall part carries (its first enabled `jack_face` or
// `window`), and whether the part differs from one wall position to the next:
// a window pattern or a box vent grille that runs on round the walls gives
// every position its own stretch, so such a part is built once per position
// and its copies are numbered.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// A copy of the part's first `features` entry of kind `jack_face` or `window`
// whose `when` holds; none for a part without one or without a definition.
// A failing `when` ends the walk with its error, even when a later entry
// would have decided.
Result<std::optional<definition::SpecTable>> first_face_feature(definition::EvalScope& scope, std::string_view part);

// Whether a window pattern drawn to run on: every fretwork name but the four
// drawn to a panel's own field (sunburst, skyline, chevrons, halftone) and
// every other name except the rounded window `rect` (matched exactly).
bool window_pattern_wraps(std::string_view pattern);

// True when the face feature is a window whose `wrap` is the text yes and whose
// pattern wraps, or when an enabled `box_vents` mark wraps. Fails with "{} has
// no {}", "{} is {}, not text", or the conditions' and readers' messages.
Result<bool> needs_panel_per_position(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
