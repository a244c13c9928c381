// The maker's mark on a part: every `maker_mark` and `brand_strip` entry of
// the part's `marks` list, laid out in its box (a strip at given coordinates,
// the part's clear square, or a frustum wall's field) and added to the front
// face, or to the back face with `back`. Whether anything is engraved, and
// what, comes from the stock settings (MAKER_MARK, MAKER_QR and the maker's
// identity).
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

// Each entry whose `when` holds, in list order, each on the record the
// previous one returned: strokes under "maker", QR modules under "qr", the
// logo as plain polygons. Back marks are drawn in the part's mirrored frame
// and kept with what the back already holds. A part without a definition
// comes back unchanged.
Result<part::PartGeometry> add_maker_marks(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name,
                                     const mark_base::Settings& settings);

// The art of one entry in the part's coordinates with its QR module size:
// none when MAKER_MARK is not exactly "yes" (no key of the entry is read
// then), or when the entry has `unless_logo`, the mode has no QR code and the
// maker's art resolves to an art. An empty art (no room) is not an error.
Result<std::optional<MakerMarkLayout>> maker_mark_layout(definition::EvalScope& scope, std::string_view part_name,
                                                         const definition::SpecTable& entry, const mark_base::Settings& settings);

// The two numbers of a brand strip's `at` or `size`: "brand_strip has no {key}",
// "expected a list of numbers, got {value}", "brand_strip {key} is two numbers",
// or the evaluation's own error.
Result<std::pair<double, double>> brand_strip_pair(const definition::SpecTable& entry, definition::EvalScope& scope, std::string_view key);

}  // namespace kolvo::product
