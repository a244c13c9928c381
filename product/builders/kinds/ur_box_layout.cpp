/*
 * Reads a definition's sizes and cut parameters and works out the box from the inside space
 * outwards. ur_box_layout gathers the inputs and ur_box_spec turns them into finger box sizes; the
 * finished layout feeds ur_text_frame, whose frame goes through ur_rules_rect to ur_rules_text.
 * ur_box_value answers from that same chain, and no state is kept between calls.
 */
#include "product/builders/kinds/ur_box_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "definition/expr/definition_values.h"

namespace kolvo::product {

Result<UrBoxSpec> ur_box_spec(const definition::CutParams& cut, double tool, double inside_across, double inside_along,
                              double depth) {
  // The box's joints are never tighter than the loose clearance.
  const double joint_fit = std::isnan(cut.fit_clearance) ? cut.joint_fit : std::fmax(cut.joint_fit, cut.fit_clearance);
  // The raised fit goes back through create, so the sizes below rest on checked parameters. A NaN
  // joint fit becomes the fit clearance, as fmax returns the operand that is a number.
  KOLVO_TRY(definition::CutParams checked, definition::CutParams::create(cut.material_thickness, cut.kerf, cut.fit_clearance, cut.tab_recess,
                                                 joint_fit, cut.corner_radius, cut.laser));
  const double t = checked.material_thickness;
  UrBoxSpec spec;
  spec.cut = checked;
  spec.depth = depth;
  // Counted on both sides of the inside space: t = 3 and a web of 4 give an inset of 10, so 130
  // inside is 150 outside.
  spec.inset = 2 * t + definition::cut_web(t, tool);
  spec.inside_across = inside_across;
  spec.inside_along = inside_along;
  FingerBox& box = spec.box;
  box.cut = checked;
  box.thickness = t;
  box.length = 2 * spec.inset + inside_across;
  box.width = 2 * spec.inset + inside_along;
  box.front_height = t + depth;
  // Exceeds the front by 2 t plus the slide gap: t = 3 and depth 30 give a front of 33 and a
  // height of 39 plus the gap.
  box.height = 2 * t + (t + depth) + slide_gap(checked);
  box.finger_width = 18;
  box.lid = true;
  box.deep_side_notches = true;
  return spec;
}

bool maker_mark_on(definition::EvalScope& scope) {
  auto value = scope.resolve("MAKER_MARK");
  return value && value->to_text() == "yes";
}

Result<UrBoxLayout> ur_box_layout(definition::EvalScope& scope, const definition::SpecTable& table) {
  KOLVO_TRY(double tool, scope.number("tool"));
  UrBoxLayout layout;
  KOLVO_TRY(layout.cell, definition::spec_table_require_number(scope, table, "cell"));
  KOLVO_TRY(layout.depth, definition::spec_table_require_number(scope, table, "depth"));
  KOLVO_TRY(layout.dice_edge, definition::spec_table_require_number(scope, table, "dice_edge"));
  layout.maker_mark = maker_mark_on(scope);
  // A quarter cell more than the board each way: a cell of 40 gives 130 by 330.
  layout.inside_across = 3.25 * layout.cell;
  layout.inside_along = 8.25 * layout.cell;
  KOLVO_TRY(layout.spec, ur_box_spec(scope.cut_params(), tool, layout.inside_across, layout.inside_along,
                                     layout.depth));
  layout.t = scope.cut_params().material_thickness;
  return layout;
}

double ur_outside_across(const UrBoxSpec& spec) { return spec.box.length; }
double ur_outside_along(const UrBoxSpec& spec) { return spec.box.width; }
double ur_outside_height(const UrBoxSpec& spec) { return spec.box.height; }

UrTextFrame ur_text_frame(const UrBoxLayout& layout) {
  const UrBoxSpec& s = layout.spec;
  UrTextFrame frame;
  frame.t = layout.t;
  frame.outside_along = ur_outside_along(s);
  frame.outside_height = ur_outside_height(s);
  // Lid x starts t plus the slide gap inside the box's outer face, so the inset shrinks by that
  // much; y needs no such shift. Inset 10, t 3 and gap 0.2 give 6.8.
  frame.left = s.inset - layout.t - slide_gap(s.cut);
  frame.bottom = s.inset;
  frame.right = frame.left + s.inside_across;
  frame.top = frame.bottom + s.inside_along;
  frame.maker_mark = layout.maker_mark;
  return frame;
}

std::array<double, 4> ur_rules_rect(const UrTextFrame& frame, bool mark) {
  const double m = 0.04 * (frame.right - frame.left);
  double min_y = frame.bottom + m;
  // The mark's band is a quarter of the height between the margins, at most 20 mm, with 2 t above
  // it. A 130 by 330 frame with t = 3 has 5.2 margins, so the rules start 26 mm higher.
  if (mark) min_y += std::min(0.25 * (frame.top - m - (frame.bottom + m)), 20.0) + 2 * frame.t;
  return {frame.left + m, min_y, frame.right - m, frame.top - m};
}

std::optional<TextBlockFit> ur_rules_text(const UrTextFrame& frame, bool mark) {
  const auto [x0, y0, x1, y1] = ur_rules_rect(frame, mark);
  const std::vector<std::string_view> paragraphs(kUrRules.begin(), kUrRules.end());
  return fit_text_block(paragraphs, x1 - x0, y1 - y0, 6.0, 2.5);
}

Result<definition::ExprValue> ur_box_value(const UrBoxLayout& layout, std::string_view member) {
  if (member == "across") return definition::ExprValue::num(ur_outside_across(layout.spec));
  if (member == "along") return definition::ExprValue::num(ur_outside_along(layout.spec));
  if (member == "outside_height") return definition::ExprValue::num(ur_outside_height(layout.spec));
  // Rules that do not fit answer false instead of failing; the mark's band is taken off first when
  // the mark is on.
  if (member == "rules_fit")
    return definition::ExprValue::boolean(ur_rules_text(ur_text_frame(layout), layout.maker_mark).has_value());
  return fail(definition::gives_no_error("the Royal Game of Ur", member));
}

}  // namespace kolvo::product
