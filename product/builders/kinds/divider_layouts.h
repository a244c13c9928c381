// The two box inserts made of boards: the egg-crate divider (a grid of
// notched boards sized to a host box's inside, held by friction) and the
// divider tray (a finger-jointed tray with a notched comb inside each long
// wall, loose dividers dropping into any facing pair of notches). Layouts are
// resolved afresh on every read. Millimetres.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

// The resolved `divider` section: x by y spots, x − 1 cross boards spanning
// the inside width and y − 1 long boards spanning the inside length.
struct DividerLayout {
  double t = 0.0;
  double fit = 0.0;              // effective joint fit
  double internal_length = 0.0;  // length − 2t
  double internal_width = 0.0;   // width − 2t
  double internal_height = 0.0;  // the boards' height, clear of the box's rim and `above`
  std::uint32_t x = 0;           // spots along the length
  std::uint32_t y = 0;           // spots across the width
  double slot_w = 0.0;           // t + fit: a crossing notch's width
};

// The resolved `divider_tray` section.
struct DividerTrayLayout {
  double t = 0.0;
  double fit = 0.0;  // effective joint fit
  double web = 0.0;  // min(t, tool)
  double l = 0.0;    // outside length, along the combs
  double w = 0.0;    // outside width, across the dividers
  double h = 0.0;    // outside height
  double pitch = 0.0;         // the combs' notch pitch
  double finger_pitch = 0.0;  // wanted corner-finger width
  double inner_l = 0.0;       // l − 2t
  double inner_w = 0.0;       // w − 2t
  double inner_h = 0.0;       // h − t
  double comb_l = 0.0;        // l − 2t, wall to wall
  double comb_h = 0.0;        // max(2t + 1 + web, (h − t) / 2)
  definition::CutParams cut;
  std::uint32_t dividers = 0;
};

// Reads `t`, `tool`, then "length", "width", "height", the optional "above"
// (0 when absent), "x" and "y" (rounded half away from zero, whole numbers
// from 0 to 1000). The first failure's sentence.
Result<DividerLayout> divider_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// Reads `tool`, then "l", "w", "h", "pitch", "finger_pitch", "dividers" (rounded
// half away from zero, 0 to 1000). The first failure's sentence.
Result<DividerTrayLayout> divider_tray_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// The comb's notch centres from its left end, the same for both combs: spread
// about the middle at exactly `pitch`, as many as keep t + (t + fit) / 2 from
// each end. Empty when not one fits, and also when more than 1000 would (a
// pitch too fine to be meant, which would otherwise list up to 2³¹ notches)
// or the count is not a number; the product's checks report such a tray.
std::vector<double> divider_slot_positions(const DividerTrayLayout& layout);

// The notch each divider stands in, by index into divider_slot_positions:
// the dividers spread over the notches, the first and last kept off the ends
// as far as the others are apart. Empty when there are no notches.
std::vector<std::size_t> divider_notch_indices(const DividerTrayLayout& layout, std::size_t notches);

// The members {part}.{member}: "a divider gives no {}", "a divider tray gives
// no {}" for others.
Result<definition::ExprValue> divider_value(const DividerLayout& layout, std::string_view member);
Result<definition::ExprValue> divider_tray_value(const DividerTrayLayout& layout, std::string_view member);

// The layouts of a part of the product: "{} is not part of a divider", "{} is
// not part of a divider tray" for a missing part or section.
Result<DividerLayout> part_divider_layout(definition::EvalScope& scope, std::string_view part);
Result<DividerTrayLayout> part_divider_tray_layout(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
