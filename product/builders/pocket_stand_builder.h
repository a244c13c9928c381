// The pocket stand's kind builder (the leaflet display): the back, front and
// floor boards tabbed between the cheeks, the two cheeks, and the finishing
// every piece gets: face marks, the maker's mark, then the part's
// `vent_field` and `text_block` entries in list order.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/pocket_stand_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "{} is not part of a pocket stand", "no pocket role {}", "vent_field has no
// field", "a field is x0, y0, x1, y1", or the called operations' sentences.
Result<part::PartGeometry> build_pocket_stand_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The cheek: the leaned pocket frame's outline on its flat foot with the
// rows of slots that take the boards.
Result<part::PartGeometry> pocket_stand_cheek_piece(const PocketStandLayout& layout, std::string_view name);

// The part's `vent_field` and `text_block` entries whose `when` holds, in
// order; other entries are left to the marks. An empty or unfitting text
// block is skipped.
Result<part::PartGeometry> finish_pocket_stand_marks(part::PartGeometry piece, definition::EvalScope& scope, std::string_view part,
                                               const mark_base::Settings& settings);

}  // namespace kolvo::product
