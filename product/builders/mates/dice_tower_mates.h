// The joints of a dice tower: the floor, the ramp and the front-to-back
// baffles tabbed between the two sides, the front and back walls finger-
// jointed to the sides up the corners, and the side-to-side baffles tabbed
// between the walls. Lines on "right_side" are those on "side" turned over
// about the side's length, as its builder turns it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/dice_tower_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a dice_tower section; then, from the first such
// part's layout: floor, front wall, back wall, ramp (two mates each), then
// each baffle's two from the top one down. Fails with the part's name and " is
// not part of a dice tower", the layout's sentence, the floor's tab row's
// (a tower too short front to back for its tabs) or a mate check's.
MateAnswer dice_tower_mates(definition::EvalScope& scope);

// A board `width` wide and `length` long seated between the sides along
// `line` on "side": its edge at x = width into "side" and its edge at x = 0
// into "right_side" along the turned-over line; on a decorated tower the edge
// at x = width goes into "right_side" and the edge at x = 0 into "side".
Result<Mates> dice_tower_side_mates(const DiceTowerLayout& layout, double width, double length,
                                    std::string_view board, std::int32_t copy, const MateSegment& line);

}  // namespace kolvo::product
