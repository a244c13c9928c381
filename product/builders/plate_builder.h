// A plate that lies across a product's ring of walls (a base, deck, ring,
// collar, lid or cap), built whole from its `plate` section: its outline, then
// in a fixed order its maker's marks, openings, press, holes, the T-slots of
// walls slid into it, vent slots, stem cuts and text marks. The joints that
// name the plate (tab_mortise `from`, capture `part`, t_slide `into`) shape
// it. Millimetres, the plate's centre at the origin (see ring_walk.h).
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Whether the plate's face is up: its `face`, read as written, is "up"; no
// face or a value that is not a text counts as down. Any other text fails
// with "a plate's face is up or down, not {}".
Result<bool> plate_face_up(const definition::TomlTable& plate);

// The plate `part_name`, or the first failure, unchanged; nothing partial.
// Fails with "{part}: a plate no joint shapes needs a plan" when a tab_mortise
// joint comes from the plate and the plate has no round, "expected a number,
// got {}" for a lobed or round that is not a number, "{} has no {}" for a
// capture joint without nub_height or a ribs feature without height, and the
// messages of every element it applies.
Result<part::PartGeometry> build_plate(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& plate,
                                 const mark_base::Settings& settings);

}  // namespace kolvo::product
