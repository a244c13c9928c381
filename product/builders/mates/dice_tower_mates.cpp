/*
 * Works out how the boards of a dice tower meet, in the flat coordinates of each board. The layout
 * is read once and handed to the helpers, which pair an edge of one board with a line on another:
 * fingers for the front and back walls, tabs for the floor, ramp and baffles. Lines are worked out
 * for "side" and mirrored for "right_side", and a decorated tower swaps which of the two receives
 * which edge. The order in which mates are appended is the order the caller gets.
 */
#include "product/builders/mates/dice_tower_mates.h"

#include <string>
#include <utility>

#include "product/builders/joinery/tabbed_panel.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

// Mirrors x within the side's length and leaves y and the order of the two ends alone: with side_l
// = 120, a line from x = 10 to x = 40 becomes one from x = 110 to x = 80.
MateSegment turned_over(const DiceTowerLayout& layout, const MateSegment& line) {
  return {{{layout.side_l - line[0].x, line[0].y}, {layout.side_l - line[1].x, line[1].y}}};
}

MateSegment reversed(const MateSegment& line) { return {line[1], line[0]}; }

// Joint depth for the tabbed boards: floor, ramp and baffles. The finger joints in wall_mates use
// t less the tab recess instead.
double board_depth(const DiceTowerLayout& layout) { return layout.slot_w; }

Result<Mates> pair_list(Result<std::array<TabSlotMate, 2>> pair) {
  if (!pair) return fail(std::move(pair).error());
  return Mates{std::move((*pair)[0]), std::move((*pair)[1])};
}

// A wall's two corner mates: its edge at x = t, then its edge at x = w + t.
Result<Mates> wall_mates(const DiceTowerLayout& layout, bool back) {
  const double t = layout.t;
  // Height on the sides at which the wall's lower end sits; the front starts slot_h higher than
  // the back. The wall's own edge then runs from 0 to h - k, as long as the side's line from k to
  // h: with h = 200, floor_top = 20 and slot_h = 30, the front edge is 150 long and the back edge
  // 180.
  const double k = back ? layout.floor_top : layout.floor_top + layout.slot_h;
  const double p = back ? layout.back_x : layout.front_x;
  const std::string name = back ? "back" : "front";
  // The front wall's near edge meets "side", the back wall's "right_side";
  // turning the decorated sides swaps both.
  const bool near_into_side = back == layout.decorated;
  Mates mates;
  for (const double x : {t, layout.w + t}) {
    // The exact comparison holds because x is a copy of t on the first pass. The second edge takes
    // the opposite side.
    const bool into_side = (x == t) == near_into_side;
    const double at = into_side ? p : layout.side_l - p;
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Finger, name, {{{x, 0}, {x, layout.h - k}}},
                                                   into_side ? "side" : "right_side", {{{at, k}, {at, layout.h}}},
                                                   layout.fit, layout.t - layout.cut.tab_recess));
    mates.push_back(std::move(mate));
  }
  return mates;
}

Result<Mates> tower_mates(definition::EvalScope& scope, const std::string& part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "dice_tower", part + " is not part of a dice tower"));
  KOLVO_TRY(DiceTowerLayout layout, dice_tower_layout(scope, section));
  // The floor's tabs must fit along the sides before anything is said of it.
  KOLVO_TRY_STATUS(dice_tower_floor_row(layout));

  Mates mates;
  KOLVO_TRY(Mates floor,
            dice_tower_side_mates(layout, layout.w, layout.side_l, "floor", kAnyCopy, dice_tower_floor_line(layout)));
  append_mates(mates, std::move(floor));
  KOLVO_TRY(Mates front, wall_mates(layout, false));
  append_mates(mates, std::move(front));
  KOLVO_TRY(Mates back, wall_mates(layout, true));
  append_mates(mates, std::move(back));
  KOLVO_TRY(Mates ramp,
            dice_tower_side_mates(layout, layout.w, layout.ramp_len, "ramp", kAnyCopy, dice_tower_ramp_line(layout)));
  append_mates(mates, std::move(ramp));

  // The builders cut each baffle's mortise from its root down; its board
  // edge runs from its low end up.
  const double fb_len = dice_tower_reach(layout, layout.depth) / dice_tower::kCos35;
  const double cross_len = dice_tower_reach(layout, layout.w) / dice_tower::kCos35;
  // Copy numbers run separately for the two baffle parts, while j counts down the tower. If
  // baffles 0 and 2 run front to back and 1 runs across, they are "baffle" 0, "baffle" 1 and
  // "cross_baffle" 0.
  std::uint32_t along = 0;
  std::uint32_t across = 0;
  for (std::uint32_t j = 0; j < layout.baffles; ++j) {
    if (front_to_back(layout, j)) {
      const MateSegment line = reversed(dice_tower_side_baffle_line(layout, j, along));
      KOLVO_TRY(Mates baffle, dice_tower_side_mates(layout, layout.w, fb_len, "baffle",
                                                    static_cast<std::int32_t>(along), line));
      append_mates(mates, std::move(baffle));
      ++along;
      continue;
    }
    // The back takes the board's x = depth edge and the front its x = 0 edge, in the same order of
    // ends as in dice_tower_side_mates.
    const MateEnd back{"back", reversed(dice_tower_wall_baffle_line(layout, j, across, true))};
    const MateEnd front{"front", reversed(dice_tower_wall_baffle_line(layout, j, across, false))};
    KOLVO_TRY(Mates cross, pair_list(tabbed_panel_mates(layout.depth, cross_len, "cross_baffle",
                                                        static_cast<std::int32_t>(across), back, front,
                                                        layout.fit, board_depth(layout))));
    append_mates(mates, std::move(cross));
    ++across;
  }
  return mates;
}

}  // namespace

Result<Mates> dice_tower_side_mates(const DiceTowerLayout& layout, double width, double length,
                                    std::string_view board, std::int32_t copy, const MateSegment& line) {
  const MateEnd on_side{"side", line};
  const MateEnd on_right{"right_side", turned_over(layout, line)};
  return pair_list(tabbed_panel_mates(width, length, board, copy, layout.decorated ? on_right : on_side,
                                      layout.decorated ? on_side : on_right, layout.fit, board_depth(layout)));
}

MateAnswer dice_tower_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    // The first part with the section speaks for the whole tower. A failure in tower_mates is an
    // answer too, not a decline.
    if (part.dice_tower) return MateAnswer::from(tower_mates(scope, name));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
