// The kind builders of the two games: the Royal Game of Ur box (its panels,
// the lid's rules and mark, the side titles, the playing pieces and the board
// under the bottom) and the dice tower (its sides, walls, floor, ramp and
// baffles). Each resolves the part's layout and role and builds that piece.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// "{} is not part of the Royal Game of Ur", "no Ur role {}", or the layout's,
// role reader's, faces' and engravings' sentences.
Result<part::PartGeometry> build_ur_box_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The board of 3 x 8 cells engraved under the bottom, centred on it; the
// engraving's sentence for a cell size that is not above 0.
Result<part::PartGeometry> engrave_ur_board(const UrBoxLayout& layout, part::PartGeometry bottom);

// "{} is not part of a dice tower", "no dice tower role {}", or the layout's,
// role reader's and pieces' sentences. Each piece is decorated once.
Result<part::PartGeometry> build_dice_tower_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
