/*
 * Reads a dice tower's section into a DiceTowerLayout, derives the remaining dimensions from it
 * and answers questions about the result by name. Baffles are stacked downward from the top: each
 * drop subtracts the fall and clearance of those above it. The last tip is then compared with the
 * ramp and exit slot to find the least height that works. That height depends on nearly all the
 * other fields, so it is worked out last.
 */
#include "product/builders/kinds/dice_tower_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;

namespace {

using namespace dice_tower;

// The vertical room a baffle's thickness and one passage beneath it take.
double baffle_room(const DiceTowerLayout& layout) { return (dice_tower_passage(layout) + layout.t) / kCos35; }

}  // namespace

Result<std::string> dice_tower_text(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key) {
  return section_text(scope, section, key);
}

Result<DiceTowerLayout> dice_tower_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  DiceTowerLayout layout;
  layout.cut = scope.cut_params();
  layout.t = layout.cut.material_thickness;
  layout.fit = definition::effective_joint_fit(layout.cut);
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(std::string dice, dice_tower_text(scope, section, "dice"));
  KOLVO_TRY(layout.depth, definition::spec_table_require_number(scope, section, "depth"));
  layout.die = dice == "d20" ? 22.0 : 16.0;
  KOLVO_TRY(layout.w, definition::spec_table_require_number(scope, section, "w"));
  // The two named slots are 1.8 times their die, 22 and 16; "custom" pairs the 16 mm die with a
  // fixed 40.
  layout.slot_h = dice == "custom" ? 40.0 : dice == "d20" ? 39.6 : 28.8;
  KOLVO_TRY(double baffles, definition::spec_table_require_number(scope, section, "baffles"));
  KOLVO_TRY(layout.baffles, definition::whole_number_in_range(std::round(baffles)));
  KOLVO_TRY(std::string style, dice_tower_text(scope, section, "style"));
  layout.mixed = style == "mixed";
  KOLVO_TRY(layout.h, definition::spec_table_require_number(scope, section, "h"));
  KOLVO_TRY(std::string decor, dice_tower_text(scope, section, "decor"));
  layout.decorated = decor != "none";
  layout.slot_w = definition::mortise_width(layout.cut, tool);
  layout.web = definition::cut_web(layout.t, tool);
  layout.floor_y = layout.web + layout.slot_w / 2 + 2;
  // The back wall, ramp and exit slot are all measured up from this height.
  layout.floor_top = layout.floor_y + layout.t;
  layout.front_x = layout.t;
  layout.back_x = layout.t + layout.depth;
  layout.side_l = 2 * layout.t + layout.depth;
  layout.ramp_len = (layout.depth - 1) / kCos25;
  // Must stay after the other fields are set, because least_h reads them. A fitted size can only
  // raise h, never lower it; "custom" or no size at all keeps the height as given.
  if (section.arg("size") != nullptr) {
    KOLVO_TRY(std::string size, dice_tower_text(scope, section, "size"));
    if (size != "custom") layout.h = std::max(layout.h, least_h(layout));
  }
  return layout;
}

bool front_to_back(const DiceTowerLayout& layout, std::uint32_t j) { return !layout.mixed || j % 2 == 0; }

double reach_dimension(const DiceTowerLayout& layout, std::uint32_t j) {
  return front_to_back(layout, j) ? layout.depth : layout.w;
}

double dice_tower_passage(const DiceTowerLayout& layout) { return 1.5 * layout.die; }

double dice_tower_reach(const DiceTowerLayout& layout, double d) {
  // A baffle starts 1 from its wall, so the second term leaves a full passage beyond its tip. With
  // a 16 mm die the passage is 24: d = 80 takes 0.62 * 80 = 49.6, while d = 60 is held to 35
  // instead of 37.2. Below d = 25 the reach is negative.
  return std::min(0.62 * d, d - 1 - dice_tower_passage(layout));
}

double dice_tower_baffle_drop(const DiceTowerLayout& layout, std::uint32_t n) {
  double y = layout.h - std::max(layout.die, 15.0) - layout.t;
  const double q = baffle_room(layout);
  if (layout.mixed) {
    const double room = std::max(q, layout.t + 2);
    // Neighbours here slope along different axes, so no overlap is credited and each takes its
    // full room.
    for (std::uint32_t j = 0; j < n; ++j) y -= room + dice_tower_reach(layout, reach_dimension(layout, j)) * kTan35;
    return y;
  }
  // Neighbours hang from opposite walls, so the next baffle has already fallen by the overlap
  // times kTan35 when it passes under this tip. That much is taken off the room. For depth 80, t 3
  // and a 16 mm die the overlap is 28.4, the room 32.96 - 19.89 = 13.08, and each root lies about
  // 47.8 below the previous one.
  const double r = dice_tower_reach(layout, layout.depth);
  // With a negative reach the range is empty; the overlap is then taken as 0.
  const double overlap = r < 0 ? 0.0 : std::clamp(layout.depth - 2 - r, 0.0, r);
  for (std::uint32_t j = 0; j < n; ++j) {
    const double e = j + 1 < layout.baffles ? overlap * kTan35 : 0.0;
    y -= r * kTan35 + std::max(q - e, layout.t + 2);
  }
  return y;
}

double last_low(const DiceTowerLayout& layout) {
  // The count is unsigned, so subtracting 1 from 0 would wrap to a huge index.
  const std::uint32_t k = layout.baffles == 0 ? 0 : layout.baffles - 1;
  return dice_tower_baffle_drop(layout, k) - dice_tower_reach(layout, reach_dimension(layout, k)) * kTan35;
}

double lowest_end(const DiceTowerLayout& layout) {
  return dice_tower_passage(layout) + std::max(layout.t + layout.floor_top + 1 + layout.ramp_len * kSin25,
                                               layout.floor_top + layout.slot_h);
}

// Drops are measured down from h, so h - last_low is the same for any h and the result does not
// depend on the current height. One baffle with depth 80, t 3, floor_top 10.5 and a 16 mm die
// needs 53.73 + 75.34 = 129.07, so 130.
double least_h(const DiceTowerLayout& layout) { return std::ceil(layout.h - last_low(layout) + lowest_end(layout)); }

Result<ExprValue> dice_tower_value(const DiceTowerLayout& layout, std::string_view member) {
  std::uint32_t front_back = 0;
  // Both minima stay infinite when there are no baffles.
  double least_reach = std::numeric_limits<double>::infinity();
  double narrowest = std::numeric_limits<double>::infinity();
  for (std::uint32_t j = 0; j < layout.baffles; ++j) {
    if (front_to_back(layout, j)) ++front_back;
    const double d = reach_dimension(layout, j);
    const double reach = dice_tower_reach(layout, d);
    least_reach = std::min(least_reach, reach / d);
    // The gap a die falls through past this baffle's tip.
    narrowest = std::min(narrowest, d - reach);
  }
  if (member == "h") return ExprValue::num(layout.h);
  if (member == "side_l") return ExprValue::num(layout.side_l);
  if (member == "passage") return ExprValue::num(dice_tower_passage(layout));
  if (member == "front_back") return ExprValue::num(front_back);
  if (member == "side_to_side") return ExprValue::num(layout.baffles - front_back);
  if (member == "footprint_w") return ExprValue::num(layout.w + 2 * layout.t);
  if (member == "last_low") return ExprValue::num(last_low(layout));
  if (member == "lowest_end") return ExprValue::num(lowest_end(layout));
  if (member == "least_h") return ExprValue::num(least_h(layout));
  if (member == "least_reach") return ExprValue::num(least_reach);
  if (member == "narrowest") return ExprValue::num(narrowest);
  return fail(definition::gives_no_error("a dice tower", member));
}

}  // namespace kolvo::product
