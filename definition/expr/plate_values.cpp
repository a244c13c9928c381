/*
 * Computes the derived sizes of a plate and of the bottom that a joint captures in the walls.
 * plate_section_value works outwards from the walls' inside size or apothem, while the two bottom
 * handlers cover the slotted and rabbet styles, which is_rabbet_style tells apart. Both take the
 * bottom's thickness from bottom_thickness, and tab and rib positions come from services that fail
 * with an error when unset.
 */
#include "definition/expr/plate_values.h"

#include <cmath>
#include <optional>
#include <string>

#include "definition/expr/definition_values.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/part_sections.h"

namespace kolvo::definition {

namespace {

Result<double> table_number(EvalScope& scope, const TomlValue& value) {
  KOLVO_TRY(ExprValue v, eval_toml_value(scope, value));
  if (!v.is_num()) return fail(expected_number(v));
  return v.as_num();
}

// The thickness of the plate the joint holds: that of the part its plate key
// names, else the stock thickness.
Result<double> bottom_thickness(EvalScope& scope, const SpecTable& joint) {
  const TomlValue* plate = joint.arg("plate");
  if (plate != nullptr && plate->is_string()) return scope.part_thickness(plate->as_string());
  return scope.number("t");
}

// The side index of a tabs_{i} name: digits with an optional leading plus.
// Nothing when the suffix has another form. Digits beyond any side count
// saturate, which still reads as "no side".
std::optional<std::string> tab_side_digits(std::string_view x) {
  // The suffix is kept as text, so any number of digits can be reported in an error. Leading zeros
  // go but one digit stays: "tabs_+007" gives "7" and "tabs_00" gives "0".
  if (!x.starts_with("tabs_")) return std::nullopt;
  std::string_view digits = x.substr(5);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return std::string(digits);
}

Result<BottomTabs> bottom_tabs(EvalScope& scope, const SpecTable& joint) {
  const auto services = derived_services();
  if (!services->captured_bottom_tabs) return fail(not_available("captured_bottom tab"));
  return services->captured_bottom_tabs(scope, joint);
}

Result<std::vector<double>> ribs(EvalScope& scope, const SpecTable& joint) {
  const auto services = derived_services();
  if (!services->rib_positions) return fail(not_available("captured_bottom rib"));
  return services->rib_positions(scope, joint);
}

Error no_bottom_value(std::string_view x) { return Error("captured_bottom gives no " + std::string(x)); }

}  // namespace

Result<ExprValue> plate_section_value(EvalScope& scope, const TomlTable& table, std::string_view x) {
  const TomlValue* offset_value = table_entry(table, "offset");
  if (offset_value == nullptr) return fail("no offset");
  // The offset is required and evaluated before the name is looked at, so a bad offset fails for
  // each name. A missing round counts as 0.
  KOLVO_TRY(double offset, table_number(scope, *offset_value));
  double round = 0.0;
  if (const TomlValue* round_value = table_entry(table, "round")) {
    KOLVO_TRY(round, table_number(scope, *round_value));
  }
  const std::optional<Walls>& walls = scope.definition().walls;
  // Rectangular walls have separate width and length, and the plate passes the inside by a wall
  // and the offset at both ends: inside 200, t 6 and offset 5 give 222.
  if (walls && walls->plan.name == "rect") {
    KOLVO_TRY(double t, scope.number("t"));
    if (x == "width") {
      KOLVO_TRY(double inside, scope.number("walls.inside_width"));
      return ExprValue::num(2.0 * (offset + t) + inside);
    }
    if (x == "length") {
      KOLVO_TRY(double inside, scope.number("walls.inside_length"));
      return ExprValue::num(2.0 * (offset + t) + inside);
    }
    if (x == "corner_radius") return ExprValue::num(round);
    return fail("plate gives no " + std::string(x));
  }
  KOLVO_TRY(double a, scope.number("walls.apothem"));
  KOLVO_TRY(double n, scope.number("walls.sides"));
  KOLVO_TRY(double interior, scope.number("walls.interior_angle"));
  const double flats = a + offset;
  // The side of a regular polygon from its apothem: flats 100 gives 200 for 4 sides. A rounded
  // corner uses radius / tan(interior / 2) of each side, so the corner_radius cap below keeps that
  // within 45% of the side, and two corners can't meet. For side 200 and a right angle the cap is
  // 90.
  const double side = 2.0 * flats * std::tan(kPi / n);
  if (x == "flats") return ExprValue::num(flats);
  if (x == "side") return ExprValue::num(side);
  // fmin ignores a NaN bound, leaving the round as given.
  if (x == "corner_radius") return ExprValue::num(std::fmin(round, side * 0.45 * std::tan(interior / 2.0)));
  return fail("plate gives no " + std::string(x));
}

Result<bool> is_rabbet_style(EvalScope& scope, const SpecTable& joint) {
  const TomlValue* style = joint.arg("style");
  if (style == nullptr) return false;
  KOLVO_TRY(ExprValue value, eval_toml_value(scope, *style));
  // The style is evaluated and compared as text; a joint without one is not a rabbet.
  return value.to_text() == "rabbet";
}

Result<ExprValue> slotted_bottom_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  KOLVO_TRY(double p, bottom_thickness(scope, joint));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double f, scope.number("fit.joint"));
  // The slot is never narrower than the cutter; fmax passes over a NaN tool.
  const double s = std::fmax(p + f, tool);
  // The slot's lower edge sits two cutter widths up, with the plate centred in the slot. For p 6,
  // fit 0.2 and tool 3, s is 6.2 and z is 6 + 3.1 - 3 = 6.1, so band is 9.1 and band_top 12.2.
  const double z = 2.0 * tool + s / 2.0 - p / 2.0;
  if (x == "slot_thickness") return ExprValue::num(s);
  if (x == "floor_z") return ExprValue::num(z);
  if (x == "band") return ExprValue::num(p / 2.0 + z);
  if (x == "band_top") return ExprValue::num(s / 2.0 + (p / 2.0 + z));
  if (x == "cavity_height") {
    KOLVO_TRY(double height, scope.number("walls.height"));
    return ExprValue::num(height - z - p);
  }
  if (x == "tab_width") {
    KOLVO_TRY(BottomTabs tabs, bottom_tabs(scope, joint));
    return ExprValue::num(tabs.tab_width);
  }
  if (std::optional<std::string> digits = tab_side_digits(x)) {
    KOLVO_TRY(BottomTabs tabs, bottom_tabs(scope, joint));
    // The length test must come first: up to 9 digits can't overflow stoul, which would throw on a
    // longer number.
    const bool fits = digits->size() <= 9 && std::stoul(*digits) < tabs.sides.size();
    if (!fits) return fail("no side " + *digits);
    ExprValue::List positions;
    for (double position : tabs.sides[std::stoul(*digits)]) positions.push_back(ExprValue::num(position));
    return ExprValue::list(std::move(positions));
  }
  return fail(no_bottom_value(x));
}

Result<ExprValue> rabbet_bottom_value(EvalScope& scope, const SpecTable& joint, std::string_view x) {
  KOLVO_TRY(double p, bottom_thickness(scope, joint));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double f, scope.number("fit.joint"));
  // A rabbet has no slot or tabs, so those names answer 0 and each tabs_ name an empty list,
  // whatever its suffix. Expressions written for the slotted style still resolve.
  if (x == "band" || x == "floor_z" || x == "band_top" || x == "tab_width" || x == "slot_thickness") {
    return ExprValue::num(0.0);
  }
  if (x.starts_with("tabs_")) return ExprValue::list({});
  if (x == "rabbet_depth") return ExprValue::num(t / 2.0);
  if (x == "rabbet_height") return ExprValue::num(p + f);
  if (x == "cavity_height" || x == "rib_height") {
    KOLVO_TRY(double height, scope.number("walls.height"));
    return ExprValue::num(height - p);
  }
  if (x == "rib_length") {
    KOLVO_TRY(double inside, scope.number("walls.inside_width"));
    // The rib runs into the rabbet on both sides, less the fit at each end: t 6, fit 0.2 and
    // inside 200 give 2 × 2.8 + 200 = 205.6.
    return ExprValue::num((t / 2.0 - f) * 2.0 + inside);
  }
  if (x == "section_width") {
    KOLVO_TRY(std::vector<double> positions, ribs(scope, joint));
    const double k = static_cast<double>(positions.size());
    KOLVO_TRY(double inside, scope.number("walls.inside_length"));
    KOLVO_TRY(double board, scope.number("t"));
    // k ribs leave k + 1 equal sections: inside 300 with 2 ribs of 6 gives 288 / 3 = 96. Without
    // ribs it is the whole inside length.
    return ExprValue::num((inside - k * board) / (k + 1.0));
  }
  return fail(no_bottom_value(x));
}

}  // namespace kolvo::definition
