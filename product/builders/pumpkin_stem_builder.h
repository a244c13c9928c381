// The pumpkin stem kind: the lid's stem (a bar along the lid, a neck up to the
// eye the lantern hangs by, two hooked pegs into the lid's foot slots) and its
// side pieces. Stem plane: foot on y = 0 (the lid), centre line at x = H, half
// the bar. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// By literal `role`: "side" or "stem", named "stem_side" or "stem" whatever
// the part's name, so the stem's mates find them. Fails with
// "{} is not part of a pumpkin stem" without the section, the layout's sentence,
// "no pumpkin stem role {}" (Some("…") or None), or the pieces' failures.
Result<part::PartGeometry> build_pumpkin_stem_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// Rounded bar and neck, pegs at H − inner_at and H + outer_at, the eye disc
// (radius eye_radius, centre (H, height + eye_radius / 2)) joined on, a 6 mm
// "eye" hole at its centre. Fails with "no straight foot across x = {}", the
// twist lock's or clip engine's sentences, or "the stem has no outline".
Result<part::PartGeometry> pumpkin_stem_piece(const PumpkinStemLayout& layout);

}  // namespace kolvo::product
