// A dice tower's joints: floor, ramp and front-to-back baffles tabbed between
// the sides, front and back finger-jointed to them, side-to-side baffles
// between the walls. Lines on "right_side" are those on "side" turned over
// about its length, as the builder turns it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/dice_tower_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a dice_tower section; else from the first one's layout:
// floor, front, back, ramp (two each), then each baffle's two from the top.
// Fails with the part's name and " is not part of a dice tower", the layout's,
// the floor's tab row's (too short front to back) or a mate check's sentence.
MateAnswer dice_tower_mates(definition::EvalScope& scope);

// Along `line` on "side": edge x = width into "side", x = 0 into "right_side"
// (the turned-over line); swapped on a decorated tower.
Result<Mates> dice_tower_side_mates(const DiceTowerLayout& layout, double width, double length,
                                    std::string_view board, std::int32_t copy, const MateSegment& line);

}  // namespace kolvo::product
