// Kind builders of the Royal Game of Ur box (panels, rules, titles, pieces,
// the board under the bottom) and the dice tower: each resolves layout and
// role and builds that piece.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fails with "{} is not part of the Royal Game of Ur", "no Ur role {}", or the
// layout's, role reader's, faces' or engravings' sentences.
Result<part::PartGeometry> build_ur_box_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// 3 x 8 cells centred under the bottom; the engraving's sentence for a cell
// size not above 0.
Result<part::PartGeometry> engrave_ur_board(const UrBoxLayout& layout, part::PartGeometry bottom);

// Fails with "{} is not part of a dice tower", "no dice tower role {}", or the
// layout's, role reader's or pieces' sentences. Each piece is decorated once.
Result<part::PartGeometry> build_dice_tower_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
