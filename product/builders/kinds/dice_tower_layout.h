// The dice tower: an upright box (sides, front, back, floor, ramp) with
// baffles sloping at 35 degrees. Millimetres, a side's frame: x back from its
// front edge, y up from its bottom. Baffles count from 0 at the top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

namespace dice_tower {
inline constexpr double kCos35 = 0.8191520442889918;
inline constexpr double kSin35 = 0.573576436351046;
inline constexpr double kTan35 = 0.7002075382097097;
inline constexpr double kCos25 = 0.9063077870366499;
inline constexpr double kSin25 = 0.42261826174069944;
}  // namespace dice_tower

struct DiceTowerLayout {
  double t = 0.0;
  double fit = 0.0;     // effective joint fit
  double slot_w = 0.0;  // mortise a board seats in
  double web = 0.0;
  double floor_y = 0.0;  // underside
  double die = 0.0;
  double w = 0.0;      // inside width
  double depth = 0.0;  // inside depth
  double slot_h = 0.0;  // exit slot under the front wall
  double floor_top = 0.0;
  double front_x = 0.0;
  double back_x = 0.0;
  double side_l = 0.0;
  double ramp_len = 0.0;
  double h = 0.0;  // raised to least_h for a fitted size
  definition::CutParams cut;
  std::uint32_t baffles = 0;
  bool mixed = false;      // alternate front-to-back and side-to-side
  bool decorated = false;  // the sides' decoration is not "none"
};

// dice, depth, w, baffles (a count from 0 to 1000), style, h, decor, size.
Result<DiceTowerLayout> dice_tower_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// Display text; "dice_tower has no {}".
Result<std::string> dice_tower_text(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key);

// Baffle j spans the width between the sides (front-to-back) unless mixed and odd.
bool front_to_back(const DiceTowerLayout& layout, std::uint32_t j);
// Depth front-to-back, w side-to-side.
double reach_dimension(const DiceTowerLayout& layout, std::uint32_t j);
double dice_tower_passage(const DiceTowerLayout& layout);
// Across a dimension d.
double dice_tower_reach(const DiceTowerLayout& layout, double d);

// Baffle n's lower face at its root, 1 mm from its wall.
double dice_tower_baffle_drop(const DiceTowerLayout& layout, std::uint32_t n);
// The last baffle's tip (baffle 0's with no baffles).
double last_low(const DiceTowerLayout& layout);
// How high the last tip must end to clear the ramp and the exit slot.
double lowest_end(const DiceTowerLayout& layout);
// The least whole-millimetre height whose last tip ends at lowest_end or above.
double least_h(const DiceTowerLayout& layout);

// h, side_l, passage, front_back, side_to_side, footprint_w, last_low,
// lowest_end, least_h, least_reach, narrowest; "a dice tower gives no {}".
Result<definition::ExprValue> dice_tower_value(const DiceTowerLayout& layout, std::string_view member);

}  // namespace kolvo::product
