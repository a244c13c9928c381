// Artwork marks on a face: a logo fitted into a box, and the maker's brand
// block (the maker's-mark art over the web address and the order and serial
// lines). Millimetres, y up. Nothing to draw (no art chosen, the maker's mark
// off or carrying a QR code, a block too short for its art) leaves the part
// unchanged without a message.
#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// `place_logo`: the art of the setting named by `logo` (a literal text, else
// "LOGO"; default mode "lettermark") fitted into the box `size` centred on `at`.
Result<part::PartGeometry> add_place_logo(definition::EvalScope& scope, part::PartGeometry part,
                                             const definition::SpecTable& mark, const mark_base::Settings& settings);

// `logo_brand`: the brand block of width and height `size` hanging from its
// top centre `at`.
Result<part::PartGeometry> add_logo_brand(definition::EvalScope& scope, part::PartGeometry part,
                                             const definition::SpecTable& mark, const mark_base::Settings& settings);

// Two numbers under `key`: "logo_brand has no {key}" when absent,
// "logo_brand {key} is two numbers" for another count.
Result<std::array<double, 2>> require_logo_brand_pair(definition::EvalScope& scope, const definition::SpecTable& mark,
                                                      std::string_view key);

}  // namespace kolvo::mark
