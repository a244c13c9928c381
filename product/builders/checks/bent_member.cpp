/*
 * Builds the bending or sliding pieces of a flexing step from the joint it names. The joint's kind
 * selects one of two builders: a pivot gives a mirrored pair of arms, and a t-slide gives one
 * panel per filled wall side. Both read their measurements from the joint and the scope, and pass
 * each member through the same check before it joins the list, so the first refused member ends
 * the call. The side naming here is also what assembly steps use, which keeps member and part
 * names matching.
 */
#include "product/builders/checks/bent_member.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_text.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::product {

using definition::TomlValue;

namespace {

using geometry::Point;
using geometry::Polygon;

Result<Polygon> rectangle(double x, double y, double width, double height) {
  auto rect = Polygon::rect(x, y, width, height);
  if (!rect) return fail(rect.error().to_error());
  return std::move(rect).value();
}

// The check runs before the member is stored, so a list built through here holds only members that
// passed.
Status add_checked(std::vector<BentMember>& members, BentMember member) {
  KOLVO_TRY_STATUS(check_bent_member(member));
  members.push_back(std::move(member));
  return ok();
}

Result<std::vector<BentMember>> pivot_members(definition::EvalScope& scope, const definition::SpecTable& joint) {
  const TomlValue* arm_value = joint.arg("arm");
  if (arm_value == nullptr) return fail("pivot has no arm");
  KOLVO_TRY(const definition::ExprValue arm, definition::eval_toml_value(scope, *arm_value));
  if (!arm.is_list()) return fail("expected a list of numbers, got " + arm.to_text());
  KOLVO_TRY(const std::vector<double> ends, definition::values_to_numbers(arm.as_list()));
  if (ends.size() != 2) return fail("a pivot's arm is two distances");
  const TomlValue* part = joint.arg("part");
  if (part == nullptr || !part->is_string()) return fail("a pivot names the part it turns");

  KOLVO_TRY(const double fw, definition::spec_table_require_number(scope, joint, "foot_width"));
  KOLVO_TRY(const double hk, definition::spec_table_require_number(scope, joint, "hook"));
  KOLVO_TRY(const double he, definition::spec_table_require_number(scope, joint, "head_end"));
  KOLVO_TRY(const double ar, definition::spec_table_require_number(scope, joint, "arch"));
  KOLVO_TRY(const double fs, scope.number("fit.slide"));
  KOLVO_TRY(const double ap, scope.number("walls.apothem"));

  const double a0 = ends[0];
  const double a1 = ends[1];
  // The arm gives a near and a far distance: for 20 and 100, the length is 80 and the middle 60.
  // The length later serves as the member's depth and the middle as its yoke, so both distances
  // must leave these within the member check's limits.
  const double length = a1 - a0;
  const double middle = (a0 + a1) / 2;
  const double r = 0.85 * ar;
  const double c = fw / 2 + hk;
  // The turn φ solves (r − c)·sin φ − (middle − he)·cos φ = fs + ap − middle. With theta and d the
  // left side becomes d·sin(φ − theta), so a single arcsine gives φ, and the tip is r·sin φ.
  const double theta = std::atan2(middle - he, r - c);
  const double d = std::hypot(r - c, middle - he);
  // Outside -1..1 (or with d = 0) the tip is NaN, which the member check refuses.
  const double tip = r * std::sin(std::asin((fs + ap - middle) / d) + theta);

  std::vector<BentMember> members;
  // The second member mirrors the first across x = 0: for an arm of 20 and 100 the outlines cover
  // 0 to 180 and −180 to 0. The hinge and the tip take their sign from w.
  for (const auto& [w, x0] : {std::pair{1.0, 0.0}, std::pair{-1.0, -(length + a1)}}) {
    // The height is chosen so that the rectangle's far edge lands at y = ar, level with the start
    // of the hinge.
    KOLVO_TRY(Polygon outline, rectangle(x0, -fw / 2 - length, length + a1, ar + fw / 2 + length));
    KOLVO_TRY_STATUS(add_checked(members, BentMember{part->as_string(), std::move(outline), "", {w * middle, ar},
                                                     {w * middle, 0.0}, length, w * tip, middle, false}));
  }
  return members;
}

Result<std::vector<BentMember>> t_slide_members(definition::EvalScope& scope, std::string_view name, const definition::SpecTable& joint) {
  KOLVO_TRY(const std::vector<std::string> sides, scope.wall_sides());
  const TomlValue* slide = joint.arg("slide");
  const TomlValue* held_value = slide != nullptr && slide->is_table() ? slide->find("held") : nullptr;
  if (held_value == nullptr) return fail(std::string(name) + ": a bend needs a slide with a held height");
  KOLVO_TRY(const definition::ExprValue held, definition::eval_toml_value(scope, *held_value));
  if (!held.is_num()) return fail(definition::expected_number(held));
  const double h = held.as_num();

  KOLVO_TRY(const double t, scope.number("t"));
  KOLVO_TRY(const double mid, scope.number("walls.middle"));
  KOLVO_TRY(const double height, scope.number("walls.height"));
  KOLVO_TRY(const double pw, scope.number("walls.panel_width"));
  // The slide distance is looked up under the joint's own name, so a joint called "lid" reads
  // "lid.slide". It becomes the member's tip.
  KOLVO_TRY(const double s, scope.number(std::string(name) + ".slide"));

  // The reach starts at the wall height and grows to the furthest head: with height 60 and heads
  // extending to 55 and 80, it is 80.
  double reach = height;
  if (const TomlValue* heads = joint.arg("heads"); heads != nullptr && heads->is_array()) {
    for (const TomlValue& head : heads->as_array()) {
      const TomlValue* extend = head.is_table() ? head.find("extend_to") : nullptr;
      if (extend == nullptr) continue;
      KOLVO_TRY(const definition::ExprValue value, definition::eval_toml_value(scope, *extend));
      if (!value.is_num()) return fail(definition::expected_number(value));
      if (value.as_num() > reach) reach = value.as_num();  // NaN is passed over
    }
  }
  const TomlValue* into = joint.arg("into");
  const std::string into_text = into != nullptr && into->is_string() ? into->as_string() : "";

  // The outline starts at the held height, is three panel widths wide with one of them left of
  // zero, and is twice the reach high.
  KOLVO_TRY(const Polygon outline, rectangle(-pw, h, 3 * pw, 2 * reach));
  std::vector<BentMember> members;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (sides[i].empty()) continue;  // an unfilled position has no panel to slide
    // Members differ only in name. The hinge runs from the held height to the wall height, so a
    // held height equal to the wall height gives length 0 and is refused.
    KOLVO_TRY_STATUS(
        add_checked(members, BentMember{wall_side_name(sides, i), outline, into_text, {mid, h}, {mid, height}, t, s,
                                        0.0, true}));
  }
  return members;
}

}  // namespace

double BentMember::length() const { return std::hypot(hinge_end.x - hinge_start.x, hinge_end.y - hinge_start.y); }

Status check_bent_member(const BentMember& member) {
  const double length = member.length();
  if (!(length > 0 && member.depth > 0 && member.yoke >= 0)) {
    return fail(member.name + ": a bent member needs a length, a depth and a yoke of at least 0, got " +
                format_display(length) + " x " + format_display(member.depth) + ", yoke " +
                format_display(member.yoke));
  }
  // The tip's sign does not matter, only its size: at length 100, a tip of −80 passes and one of
  // 90 is refused.
  if (!(std::abs(member.tip) < 0.85 * length)) {
    return fail(member.name + ": a " + format_display(length) + " mm member's hinged end cannot carry its tip " +
                format_display(member.tip) + " mm");
  }
  return ok();
}

std::string wall_side_name(const std::vector<std::string>& sides, std::size_t position) {
  if (position >= sides.size() || sides[position].empty()) return "";
  const std::string& name = sides[position];
  // Sides "long", "short", "long", "short" become long_0, short_0, long_1 and short_1. A name used
  // once keeps its plain form, so adding a second side of that name renames the first.
  const auto before = std::count(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(position), name);
  const auto total = std::count(sides.begin(), sides.end(), name);
  return total == 1 ? name : name + "_" + std::to_string(before);
}

Result<std::vector<BentMember>> flex_members(std::string_view joint_name, const definition::OrderedMap<definition::SpecTable>& joints,
                                             definition::EvalScope& scope) {
  const definition::SpecTable* joint = joints.find(joint_name);
  if (joint == nullptr) return fail("no joint " + std::string(joint_name));
  // The joint's own name field holds its kind, while joint_name is the key it was found under; the
  // t-slide builder needs that key for its lookup and its message.
  if (joint->name == "pivot") return pivot_members(scope, *joint);
  if (joint->name == "t_slide") return t_slide_members(scope, joint_name, *joint);
  return fail("a " + joint->name + " has no bend");
}

}  // namespace kolvo::product
