/*
 * Reads the sections of two products, the egg-crate divider and the divider tray, into layouts and
 * answers named values from them. Counts are rounded and range-checked on the way in, while
 * lengths are only derived, so a size that comes out at 0 or less is not refused here. For the
 * tray, one function places the notches along a comb and another picks which of them hold the
 * dividers. The part_ functions first find the section a part belongs to, then read it the same
 * way.
 */
#include "product/builders/kinds/divider_layouts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;
using definition::spec_table_require_number;

namespace {

// More notches than this on one comb is no tray anyone means.
constexpr std::int32_t kMostNotches = 1000;

Result<std::uint32_t> rounded_count(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key) {
  KOLVO_TRY(double value, spec_table_require_number(scope, section, key));
  // Rounds before the check, so 2.5 counts as 3.
  return definition::whole_number_in_range(round_half_away(value));
}

}  // namespace

Result<DividerLayout> divider_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  DividerLayout layout;
  KOLVO_TRY(layout.t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  layout.fit = definition::effective_joint_fit(scope.cut_params());
  KOLVO_TRY(double length, spec_table_require_number(scope, section, "length"));
  KOLVO_TRY(double width, spec_table_require_number(scope, section, "width"));
  KOLVO_TRY(double height, spec_table_require_number(scope, section, "height"));
  KOLVO_TRY(double above, definition::spec_table_number(scope, section, "above", 0.0));
  KOLVO_TRY(layout.x, rounded_count(scope, section, "x"));
  KOLVO_TRY(layout.y, rounded_count(scope, section, "y"));
  const double t = layout.t;
  // The outer size less one board thickness at each end.
  layout.internal_length = length - 2 * t;
  layout.internal_width = width - 2 * t;
  // The rim the host box's lid or fingers take, then the board's own bottom
  // clearance and the room asked for above.
  const double rim = 2 * tool + 0.5 * std::fmax(t + layout.fit, tool) - 0.5 * t;
  // With t 3, fit 0 and tool 1 the rim is 2 + 1.5 - 1.5 = 2, so a height of 50 with nothing above
  // leaves 50 - 2 - 3 = 45. The boards' notches are half of this value deep.
  layout.internal_height = ((height - rim) - t) - above;
  layout.slot_w = t + layout.fit;
  return layout;
}

Result<DividerTrayLayout> divider_tray_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  DividerTrayLayout layout;
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(layout.l, spec_table_require_number(scope, section, "l"));
  KOLVO_TRY(layout.w, spec_table_require_number(scope, section, "w"));
  KOLVO_TRY(layout.h, spec_table_require_number(scope, section, "h"));
  KOLVO_TRY(layout.pitch, spec_table_require_number(scope, section, "pitch"));
  KOLVO_TRY(layout.finger_pitch, spec_table_require_number(scope, section, "finger_pitch"));
  KOLVO_TRY(layout.dividers, rounded_count(scope, section, "dividers"));
  layout.cut = scope.cut_params();
  const double t = layout.cut.material_thickness;
  layout.t = t;
  layout.fit = definition::effective_joint_fit(layout.cut);
  layout.web = definition::cut_web(t, tool);
  layout.inner_l = layout.l - 2 * t;
  layout.inner_w = layout.w - 2 * t;
  layout.inner_h = layout.h - t;
  layout.comb_l = layout.l - 2 * t;
  // Half the inner height, but never less than 2 t + 1 plus a web. With t 3 and a web of 4 the
  // minimum is 11: h = 50 gives 23.5, while h = 20 would give 8.5 and takes 11.
  layout.comb_h = std::fmax((2 * t + 1) + layout.web, (layout.h - t) / 2);
  return layout;
}

std::vector<double> divider_slot_positions(const DividerTrayLayout& layout) {
  const double half = safe_midpoint(layout.t, layout.fit);
  // Whole pitches that fit between the first and last notch centres, each kept t plus half a notch
  // from the comb's end. For comb_l 100, t 3, fit 0 and pitch 10 this is 91 / 10 = 9.1, so n is 9
  // and ten notches run from 5 to 95.
  const double room = (layout.comb_l - 2 * (layout.t + half)) / layout.pitch;
  std::vector<double> positions;
  // Tested before the conversion to an integer; a pitch of 0 with no room left gives 0 / 0.
  if (std::isnan(room)) return positions;
  const std::int32_t n = saturating_cast<std::int32_t>(std::floor(room));
  // Negative room means not even one notch fits. An infinite room, as from a pitch of 0, saturates
  // and is turned away by the upper limit. An n of 0 is valid and gives a single notch in the
  // middle.
  if (n < 0 || n > kMostNotches) return positions;
  const double first = (layout.comb_l - layout.pitch * n) / 2;
  positions.reserve(static_cast<std::size_t>(n) + 1);
  for (std::int32_t k = 0; k <= n; ++k) positions.push_back(first + layout.pitch * k);
  return positions;
}

std::vector<std::size_t> divider_notch_indices(const DividerTrayLayout& layout, std::size_t notches) {
  std::vector<std::size_t> indices;
  if (notches == 0) return indices;
  const double n = static_cast<double>(notches);
  indices.reserve(layout.dividers);
  for (std::uint32_t i = 0; i < layout.dividers; ++i) {
    // Spreads the dividers evenly, counting both ends of the comb as boundaries: 3 dividers over
    // 10 notches give 1.75, 4.5 and 7.25, so indices 2, 5 and 7. With more dividers than notches,
    // indices repeat.
    const double at = round_half_away((i + 1.0) * (n + 1) / (layout.dividers + 1.0) - 1);
    // Rounding can reach one past the end: the last of 5 dividers over a single notch gives 0.67,
    // which rounds to 1 and is held to 0. Values at or below 0 are caught before the unsigned
    // cast.
    indices.push_back(at <= 0 ? 0 : std::min(static_cast<std::size_t>(at), notches - 1));
  }
  return indices;
}

Result<ExprValue> divider_value(const DividerLayout& layout, std::string_view member) {
  if (member == "internal_length") return ExprValue::num(layout.internal_length);
  if (member == "internal_width") return ExprValue::num(layout.internal_width);
  if (member == "internal_height") return ExprValue::num(layout.internal_height);
  // Compartments need one board fewer than their number, so 3 gives 2; the test for 0 prevents an
  // answer of -1.
  if (member == "long_count") return ExprValue::num(layout.y == 0 ? 0.0 : layout.y - 1.0);
  if (member == "cross_count") return ExprValue::num(layout.x == 0 ? 0.0 : layout.x - 1.0);
  // Where the first long board stands, matching the first notch of a cross board; 0 when there is
  // no long board.
  if (member == "first_y") return ExprValue::num(layout.y > 1 ? layout.internal_width / layout.y : 0.0);
  if (member == "both") return ExprValue::boolean(layout.x > 1 && layout.y > 1);
  return fail("a divider gives no " + std::string(member));
}

Result<ExprValue> divider_tray_value(const DividerTrayLayout& layout, std::string_view member) {
  if (member == "inside_length") return ExprValue::num(layout.inner_l);
  if (member == "inside_width") return ExprValue::num(layout.inner_w);
  if (member == "inside_height") return ExprValue::num(layout.inner_h);
  if (member == "slots") return ExprValue::num(static_cast<double>(divider_slot_positions(layout).size()));
  if (member == "end_tab_top") {
    // Worked out for this member alone, so sizes that fail do not block the others.
    KOLVO_TRY(DividerTraySizes sizes, divider_tray_sizes(layout));
    return ExprValue::num(divider_tray_end_tab_top(layout, sizes));
  }
  if (member == "between_combs") return ExprValue::num(divider_tray_between_combs(layout));
  return fail("a divider tray gives no " + std::string(member));
}

Result<DividerLayout> part_divider_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "divider",
                                                 std::string(part) + " is not part of a divider"));
  return divider_layout(scope, section);
}

Result<DividerTrayLayout> part_divider_tray_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "divider_tray",
                                                 std::string(part) + " is not part of a divider tray"));
  return divider_tray_layout(scope, section);
}

}  // namespace kolvo::product
