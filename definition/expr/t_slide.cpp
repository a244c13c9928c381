/*
 * Answers the names a t_slide joint gives by building a TSlideFoot from the joint's table and the
 * scope, then reading a figure off it. t_slide_value is the way in: a dotted name goes to an entry
 * of heads, while an undotted one first builds the section's own foot, whose head width and round
 * then feed the count and the centres. Both kinds of foot go through TSlideFoot::create, so one
 * set of checks covers them.
 */
#include "definition/expr/t_slide.h"

#include <cmath>
#include <string>

#include "mark_base/plain_number.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/t_slide_lean.h"

namespace kolvo::definition {

using mark_base::format_plain_number;

Result<TSlideFoot> TSlideFoot::create(double head_width, double neck_width, double neck_height, double head_height,
                                      double round) {
  // Written as a negated "all hold" so that a NaN, which fails every comparison, is refused along
  // with zero and negative sizes.
  if (!(neck_width > 0.0 && neck_height > 0.0 && head_height > 0.0 && round >= 0.0)) {
    return fail("a foot needs a neck, a head and a round of at least 0, got neck " + format_plain_number(neck_width) +
                " x " + format_plain_number(neck_height) + ", head height " + format_plain_number(head_height) +
                ", round " + format_plain_number(round));
  }
  const double hook = (head_width - neck_width) / 2.0;
  // With round 0 the hook must still be above 0. A 29.275 head on a 20 neck hooks 4.6375 a side,
  // enough for a round of 1.6375, which needs 3.275.
  if (!(hook > 0.0) || hook < 2.0 * round) {
    return fail("the head must hook twice its round past the neck: a " + format_plain_number(head_width) +
                " mm head on a " + format_plain_number(neck_width) + " mm neck hooks " + format_plain_number(hook) +
                " mm a side, round " + format_plain_number(round));
  }
  if (neck_height < 2.0 * round) {
    return fail("a " + format_plain_number(neck_height) + " mm neck cannot take a round of " +
                format_plain_number(round) + " mm at both ends");
  }
  return TSlideFoot{head_width, neck_width, neck_height, head_height, round};
}

std::optional<double> TSlideFoot::value(std::string_view name) const {
  if (name == "rise") return neck_height + head_height;
  if (name == "head_width") return head_width;
  if (name == "neck_width") return neck_width;
  if (name == "round") return round;
  if (name == "neck_height") return neck_height;
  if (name == "head_height") return head_height;
  return std::nullopt;
}

Result<double> slide_fit(EvalScope& scope, const SpecTable& joint) {
  // The key is compared as plain text and is not evaluated, so a value with its own quotes,
  // 'joint', does not match and takes fit.slide.
  const TomlValue* fit = joint.arg("fit");
  const bool joint_fit = fit != nullptr && fit->is_string() && fit->as_string() == "joint";
  return scope.number(joint_fit ? "fit.joint" : "fit.slide");
}

Result<TSlideFoot> t_slide_spec(EvalScope& scope, const SpecTable& joint) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double neck, spec_table_require_number(scope, joint, "neck"));
  KOLVO_TRY(double catch_, spec_table_require_number(scope, joint, "catch"));
  KOLVO_TRY(double head, spec_table_require_number(scope, joint, "head"));
  KOLVO_TRY(double grip, spec_table_number(scope, joint, "grip", 0.0));
  KOLVO_TRY(double fit, slide_fit(scope, joint));
  const double corner = scope.cut_params().corner_radius;
  // The corner radius is used only when the neck, as long as the board is thick, has room for it
  // at both ends; otherwise the foot is square. This keeps create's neck check satisfied: a 6 mm
  // board takes 1.6375, a 3 mm board gets 0.
  const double r = 2.0 * corner <= t ? corner : 0.0;
  // How far a round of radius r recedes from the corner at the grip depth; a
  // negative grip makes it NaN, which fmax passes over in favour of fit / 2.
  double recede = 0.0;
  if (r != 0.0) {
    const double g = std::fmin(grip, r);
    recede = r - std::sqrt(2.0 * r * g - g * g);
  }
  // The first term gives create the hook it asks for; the second keeps the catch after the play or
  // the round has eaten into it. With neck 20, catch 3, grip 0, fit 0.2 and r 1.6375 the round
  // recedes by its full radius, so the overhang is 4.6375 and the head 29.275. A grip of r or more
  // brings the recession down to 0.
  const double overhang = std::fmax(2.0 * r, catch_ + std::fmax(fit / 2.0, recede));
  return TSlideFoot::create(neck + 2.0 * overhang, neck, t, head, r);
}

Result<TSlideFoot> t_slide_head(EvalScope& scope, const SpecTable& joint, std::string_view name) {
  const TomlValue* heads = joint.arg("heads");
  const TomlValue* entry = heads != nullptr && heads->is_table() ? heads->find(name) : nullptr;
  if (entry == nullptr) return fail("no head for " + std::string(name));
  const TomlValue* width_value = entry->is_table() ? entry->find("width") : nullptr;
  if (width_value == nullptr) return fail("the head for " + std::string(name) + " has no width");
  KOLVO_TRY(ExprValue width, eval_toml_value(scope, *width_value));
  if (!width.is_num()) return fail(expected_number(width));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double neck, spec_table_require_number(scope, joint, "neck"));
  KOLVO_TRY(double head, spec_table_require_number(scope, joint, "head"));
  const double corner = scope.cut_params().corner_radius;
  const double w = width.as_num();
  // A named head has a fixed width, so here the round gives way instead of the head growing. On a
  // neck of 20 a width of 26 hooks 3 a side, less than 3.275, and the round becomes 0; a width no
  // greater than the neck still fails in create.
  const double round = t >= 2.0 * corner && (w - neck) / 2.0 >= 2.0 * corner ? corner : 0.0;
  return TSlideFoot::create(w, neck, t, head, round);
}

Result<int> t_slide_foot_count(EvalScope& scope, const SpecTable& joint, double head_width, double round) {
  KOLVO_TRY(double count, spec_table_number(scope, joint, "count", 1.0));
  if (count < 2.0) return 1;
  KOLVO_TRY(double panel, scope.number("walls.panel_width"));
  KOLVO_TRY(double reach, scope.number("walls.reach"));
  KOLVO_TRY(double fit, slide_fit(scope, joint));
  KOLVO_TRY(double web, scope.number("web"));
  const double quarter = (panel - reach) / 4.0;
  // Two feet stand 2 × quarter apart, and the web must fit between their widened slots. With panel
  // 110.2739 and reach 5.1962 quarter is 26.2694; a 29.275 head with round 1.6375 and fit 0.2
  // takes 32.75 of the 52.5389, leaving 19.789 for the web. A count above 2 still gives at most 2.
  const bool two = head_width / 2.0 <= quarter && web <= 2.0 * quarter - (2.0 * round + fit + head_width);
  return two ? 2 : 1;
}

Result<double> t_slide_foot_spacing(EvalScope& scope) {
  KOLVO_TRY(double panel, scope.number("walls.panel_width"));
  KOLVO_TRY(double reach, scope.number("walls.reach"));
  return (panel - reach) * 0.25;
}

Result<ExprValue> t_slide_foot_centres(EvalScope& scope, const SpecTable& joint, double head_width, double round) {
  KOLVO_TRY(double middle, scope.number("walls.middle"));
  KOLVO_TRY(double panel, scope.number("walls.panel_width"));
  KOLVO_TRY(double reach, scope.number("walls.reach"));
  KOLVO_TRY(int count, t_slide_foot_count(scope, joint, head_width, round));
  if (count == 1) return ExprValue::list({ExprValue::num(middle)});
  // Must stay the same quarter that t_slide_foot_count tested, or the feet would land where their
  // room was not checked. A middle of 57.735 gives centres at 31.4656 and 84.0044.
  const double offset = (panel - reach) / 4.0;
  return ExprValue::list({ExprValue::num(middle - offset), ExprValue::num(middle + offset)});
}

namespace {

// slide, turn, room and reach: a slide given as a number or an expression
// goes straight in; a slide table is a foot bent over to lean into its slot.
Result<ExprValue> slide_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  const TomlValue* slide = joint.arg("slide");
  if (slide == nullptr) return fail("t_slide has no slide");
  if (slide->is_table()) return bent_slide_value(scope, joint, *slide, x);
  KOLVO_TRY(ExprValue value, eval_toml_value(scope, *slide));
  if (!value.is_num()) return fail(expected_number(value));
  const double v = value.as_num();
  if (x == "slide") return ExprValue::num(v);
  if (x == "turn" || x == "room") return ExprValue::num(0.0);
  KOLVO_TRY(double fit, slide_fit(scope, joint));
  // The same sum as for a bent slide, with a room of 0: fit 0.2 and slide 5 reach 5.1.
  return ExprValue::num(0.0 + (fit / 2.0 + v));
}

}  // namespace

Result<ExprValue> t_slide_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  if (const std::size_t dot = x.find('.'); dot != std::string_view::npos) {
    KOLVO_TRY(TSlideFoot head, t_slide_head(scope, joint, x.substr(0, dot)));
    const std::string_view key = x.substr(dot + 1);
    if (std::optional<double> v = head.value(key)) return ExprValue::num(*v);
    return fail("t_slide head gives no " + std::string(key));
  }
  // Built before the name is looked at, so a foot that cannot be made fails every undotted name,
  // even slide or slot_inner.
  KOLVO_TRY(TSlideFoot foot, t_slide_spec(scope, joint));
  if (std::optional<double> v = foot.value(x)) return ExprValue::num(*v);
  if (x == "count") {
    KOLVO_TRY(int count, t_slide_foot_count(scope, joint, foot.head_width, foot.round));
    return ExprValue::num(count);
  }
  if (x == "spacing") {
    KOLVO_TRY(double spacing, t_slide_foot_spacing(scope));
    return ExprValue::num(spacing);
  }
  if (x == "centres") return t_slide_foot_centres(scope, joint, foot.head_width, foot.round);
  if (x == "slot_inner") {
    KOLVO_TRY(double inner, scope.number("walls.inner"));
    KOLVO_TRY(double fit, slide_fit(scope, joint));
    return ExprValue::num(inner - fit * 0.5);
  }
  if (x == "slide" || x == "turn" || x == "room" || x == "reach") return slide_value(scope, joint, x);
  return fail("t_slide gives no " + std::string(x));
}

}  // namespace kolvo::definition
