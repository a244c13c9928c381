// A plate across a ring of walls (base, deck, ring, collar, lid, cap) from its
// `plate` section: outline, then maker's marks, openings, press, holes, walls'
// T-slots, vent slots, stem cuts, text marks. Joints naming it (tab_mortise
// `from`, capture `part`, t_slide `into`) shape it. Mm, centre at the origin (ring_walk.h).
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// `face` as written is "up"; absent or not a text: down. Other texts fail with
// "a plate's face is up or down, not {}".
Result<bool> plate_face_up(const definition::TomlTable& plate);

// Nothing partial; fails with "{part}: a plate no joint shapes needs a plan"
// (a tab_mortise from a plate with no round), "expected a number, got {}"
// (lobed or round), "{} has no {}" (capture without nub_height, ribs without
// height), or any applied element's messages, unchanged.
Result<part::PartGeometry> build_plate(definition::EvalScope& scope, std::string_view part_name, const definition::TomlTable& plate,
                                 const mark_base::Settings& settings);

}  // namespace kolvo::product
