// The leaflet pocket stand's kind builder: boards tabbed between two cheeks;
// each piece then gets face marks, the maker's mark, and its `vent_field` and
// `text_block` entries in order.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/pocket_stand_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fails with "{} is not part of a pocket stand", "no pocket role {}",
// "vent_field has no field", "a field is x0, y0, x1, y1", or the called operations' sentences.
Result<part::PartGeometry> build_pocket_stand_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The leaned pocket's outline on a flat foot, slotted for the boards.
Result<part::PartGeometry> pocket_stand_cheek_piece(const PocketStandLayout& layout, std::string_view name);

// Entries whose `when` holds, in order; others are the marks'. An empty or
// unfitting text block is skipped.
Result<part::PartGeometry> finish_pocket_stand_marks(part::PartGeometry piece, definition::EvalScope& scope, std::string_view part,
                                               const mark_base::Settings& settings);

}  // namespace kolvo::product
