/*
 * Computes the sizes that three kinds of joint give to expressions, each handler combining the
 * joint's own keys with scope numbers such as stock thickness and fit. tab_mortise_value and
 * pivot_value let the joint choose its fit through snug_fit_name, whereas edge_notch_value uses
 * fit.joint throughout.
 */
#include "definition/expr/joint_values.h"

#include <cmath>
#include <string>

#include "geometry/point.h"
#include "definition/expr/definition_values.h"

namespace kolvo::definition {

namespace {

// The fit key is compared as written, never evaluated: only the TOML text
// "slide" selects fit.slide; any other value, or none, selects fit.joint.
std::string_view snug_fit_name(const SpecTable& joint) {
  const TomlValue* fit = joint.arg("fit");
  return fit != nullptr && fit->is_string() && fit->as_string() == "slide" ? "fit.slide" : "fit.joint";
}

using geometry::midpoint;

}  // namespace

Result<ExprValue> tab_mortise_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double f, scope.number(snug_fit_name(joint)));
  KOLVO_TRY(double u, spec_table_require_number(scope, joint, "underside"));
  KOLVO_TRY(double r, scope.number("corner_radius"));
  // From here r may shrink: corner radius 5 with tab length 2 gives √(25 - 9) = 4. Both root_run
  // and mortise_width use the reduced value.
  KOLVO_TRY(double length, spec_table_require_number(scope, joint, "tab_length"));
  // A tab shorter than the corner radius only meets the depth of the arc at its length.
  if (!(length >= r)) r = std::sqrt(r * r - (r - length) * (r - length));
  if (x == "top") return ExprValue::num(t / 2.0 + (t / 2.0 + u));
  if (x == "band") return ExprValue::num(t / 2.0 + u);
  if (x == "root_run") return ExprValue::num(r);
  if (x == "mortise_width") {
    KOLVO_TRY(double tab_width, spec_table_require_number(scope, joint, "tab_width"));
    // The mortise clears the root run on both sides of the tab: tab width 30, r 4 and fit 0.2 give
    // 38.2.
    return ExprValue::num(f + (2.0 * r + tab_width));
  }
  if (x == "mortise_height") return ExprValue::num(t + f);
  return fail(gives_no_error("tab_mortise", x));
}

Result<ExprValue> pivot_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double f, scope.number(snug_fit_name(joint)));
  KOLVO_TRY(double w, spec_table_require_number(scope, joint, "foot_width"));
  KOLVO_TRY(double h, spec_table_require_number(scope, joint, "hook"));
  // Half the diagonal of a rectangle as wide as the foot with a hook on each side plus the fit,
  // and as high as t plus the fit. With foot 16, hook 4, t 10 and no fit this is hypot(12, 5) =
  // 13.
  const double hole_radius = std::hypot(f / 2.0 + (w / 2.0 + h), midpoint(t, f));
  if (x == "hole_radius") return ExprValue::num(hole_radius);
  if (x == "keyhole_y") {
    KOLVO_TRY(double height, scope.number("walls.height"));
    KOLVO_TRY(double under, spec_table_number(scope, joint, "under", 0.0));
    KOLVO_TRY(double web, scope.number("web"));
    // With t 10, height 100, web 5, no fit and no under, a hole radius of 13 gives 20 + 100 + 5 +
    // 13 = 138.
    return ExprValue::num(2.0 * t + height + under + f + web + hole_radius);
  }
  return fail(gives_no_error("pivot", x));
}

Result<ExprValue> edge_notch_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  // The name is checked first here, so an unknown one fails before tab_width is read.
  if (x != "notch_width") return fail(gives_no_error("edge_notch", x));
  KOLVO_TRY(double tab_width, spec_table_require_number(scope, joint, "tab_width"));
  KOLVO_TRY(double fit, scope.number("fit.joint"));
  return ExprValue::num(tab_width + fit);
}

}  // namespace kolvo::definition
