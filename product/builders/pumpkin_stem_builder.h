// The pumpkin stem kind: the stem of the jack-o'-lantern's lid and its two
// side pieces. The stem is drawn in its own plane, its foot on y = 0 (the
// lid's surface) and its centre line at x = H, half its bar's length: a bar
// along the lid, a neck rising to a ring (the eye) the lantern hangs by, and
// two hooked pegs on the foot that drop into the lid's foot slots. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The part by its section's `role` (a literal text): "side" gives the side
// piece, "stem" the stem. Both are named by role ("stem_side", "stem") what
// ever the part is called, so the stem's mates find them. Fails with "{} is
// not part of a pumpkin stem" (the part) without the section, the layout's
// sentence, then "no pumpkin stem role {}" (Some("…") or None) for any other
// role, or the pieces' own failures.
Result<part::PartGeometry> build_pumpkin_stem_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The stem piece of a layout: the rounded bar and neck, a peg at H − inner_at
// and one at H + outer_at, the eye disc of radius eye_radius centred at
// (H, height + eye_radius / 2) joined on, and a 6 mm hole of group "eye" at
// the disc's centre. Fails with the foot search's "no straight foot across x
// = {}", the twist lock's and the clip engine's sentences, or "the stem has
// no outline".
Result<part::PartGeometry> pumpkin_stem_piece(const PumpkinStemLayout& layout);

}  // namespace kolvo::product
