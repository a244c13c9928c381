// The board inserts: the egg-crate divider (notched boards sized to a host
// box's inside, held by friction) and the divider tray (finger-jointed, a
// notched comb in each long wall, loose dividers in any facing notch pair).
// Resolved afresh on every read. Millimetres.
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

// x by y spots: x − 1 cross boards over the inside width, y − 1 long boards
// over the inside length.
struct DividerLayout {
  double t = 0.0;
  double fit = 0.0;              // effective joint fit
  double internal_length = 0.0;  // length − 2t
  double internal_width = 0.0;   // width − 2t
  double internal_height = 0.0;  // boards', clear of the box's rim and `above`
  std::uint32_t x = 0;           // along the length
  std::uint32_t y = 0;           // across the width
  double slot_w = 0.0;           // t + fit: a crossing notch
};

struct DividerTrayLayout {
  double t = 0.0;
  double fit = 0.0;  // effective joint fit
  double web = 0.0;  // min(t, tool)
  double l = 0.0;    // outside length, along the combs
  double w = 0.0;    // outside width, across the dividers
  double h = 0.0;    // outside height
  double pitch = 0.0;         // combs' notches
  double finger_pitch = 0.0;  // wanted corner-finger width
  double inner_l = 0.0;       // l − 2t
  double inner_w = 0.0;       // w − 2t
  double inner_h = 0.0;       // h − t
  double comb_l = 0.0;        // l − 2t, wall to wall
  double comb_h = 0.0;        // max(2t + 1 + web, (h − t) / 2)
  definition::CutParams cut;
  std::uint32_t dividers = 0;
};

// Reads `t`, `tool`, "length", "width", "height", optional "above" (0 when absent), "x"
// and "y" (rounded half away from zero, 0 to 1000); fails at the first failure.
Result<DividerLayout> divider_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// Reads `tool`, "l", "w", "h", "pitch", "finger_pitch", "dividers" (rounded
// half away from zero, 0 to 1000); fails at the first failure.
Result<DividerTrayLayout> divider_tray_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// Notch centres from a comb's left end (both alike), about the middle at
// exactly `pitch`, as many as keep t + (t + fit) / 2 from each end. Empty when
// none fits, when over 1000 would (a pitch too fine to be meant: up to 2³¹
// notches) or the count is NaN; the product's checks report such a tray.
std::vector<double> divider_slot_positions(const DividerTrayLayout& layout);

// Each divider's notch, indexing divider_slot_positions: spread so the first
// and last are as far off the ends as the others are apart. Empty without notches.
std::vector<std::size_t> divider_notch_indices(const DividerTrayLayout& layout, std::size_t notches);

// {part}.{member}; "a divider gives no {}" or "a divider tray gives no {}" for others.
Result<definition::ExprValue> divider_value(const DividerLayout& layout, std::string_view member);
Result<definition::ExprValue> divider_tray_value(const DividerTrayLayout& layout, std::string_view member);

// "{} is not part of a divider" or "{} is not part of a divider tray" for a
// missing part or section.
Result<DividerLayout> part_divider_layout(definition::EvalScope& scope, std::string_view part);
Result<DividerTrayLayout> part_divider_tray_layout(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
