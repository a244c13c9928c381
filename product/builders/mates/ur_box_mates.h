// The joints of the Royal Game of Ur box: its finger-jointed box, the two
// rails tabbed into the sides' notches, the sliding lid lying on the top, and
// the seven light and seven dark pieces lying on the bottom, packed toward
// the back.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has an ur_box section; then, from the first such
// part's layout: the box's finger mates, one rail mate per joint of a side
// with a face other than the top (rail copy 0 along "left_side", 1 along
// "right_side"), the lid on the top, then light and dark piece i by turns.
// Fails with the part's name and " is not part of the Royal Game of Ur", the
// layout's sentence or a mate check's.
MateAnswer ur_box_mates(definition::EvalScope& scope);

// Piece copy i (dark or light) lying on the bottom along its diameter
// `edge`: row i from the back, 2r + 2 apart (r = 0.35 cell), the light
// column 1.1 r left of the box's middle and the dark 1.1 r right of it.
Result<part::TabSlotMate> ur_box_piece_mate(const UrBoxLayout& layout, bool dark, std::int32_t i, const MateSegment& edge,
                                      std::string_view part);

}  // namespace kolvo::product
