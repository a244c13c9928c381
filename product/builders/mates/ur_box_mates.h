// The Ur box's joints: the finger box, rails tabbed into the sides' notches,
// the lid on the top, and seven light and seven dark pieces on the bottom
// packed toward the back.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without an ur_box section; else from the first one's layout: the
// box's finger mates, a rail mate per joint of a side with a non-top face
// (copy 0 along "left_side", 1 along "right_side"), the lid, then light and
// dark piece i by turns. Fails with the part's name and
// " is not part of the Royal Game of Ur", the layout's or a mate check's sentence.
MateAnswer ur_box_mates(definition::EvalScope& scope);

// Along its diameter `edge`: row i from the back, 2r + 2 apart (r = 0.35
// cell); light 1.1 r left of the box's middle, dark 1.1 r right.
Result<part::TabSlotMate> ur_box_piece_mate(const UrBoxLayout& layout, bool dark, std::int32_t i, const MateSegment& edge,
                                      std::string_view part);

}  // namespace kolvo::product
