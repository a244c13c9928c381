// `maker_mark` and `brand_strip` marks, laid out in their box (a strip at given
// coordinates, the part's clear square, or a frustum wall's field) on the front,
// or the back with `back`. What is engraved comes from the stock settings
// (MAKER_MARK, MAKER_QR and the maker's identity).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Each entry whose `when` holds, in order: strokes under "maker", QR modules
// under "qr", the logo as plain polygons; back marks join what the back holds.
// A part without a definition comes back unchanged.
Result<part::PartGeometry> add_maker_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                     const mark_base::Settings& settings);

// None when MAKER_MARK is not exactly "yes" (no key is read then), or with
// `unless_logo` when the mode has no QR code and the maker's art resolves. An
// empty art (no room) is not an error.
Result<std::optional<MakerMarkLayout>> maker_mark_layout(definition::EvalScope& scope, std::string_view part_name,
                                                         const definition::SpecTable& entry, const mark_base::Settings& settings);

// `at` or `size`. Fails with "brand_strip has no {key}",
// "expected a list of numbers, got {value}", "brand_strip {key} is two numbers" or the evaluation's error.
Result<std::pair<double, double>> brand_strip_pair(const definition::SpecTable& entry, definition::EvalScope& scope, std::string_view key);

}  // namespace kolvo::product
