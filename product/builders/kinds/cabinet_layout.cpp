/*
 * Turns a part's cabinet section into one CabinetLayout: the raw numbers and lists are read
 * through the scope, then the sizes, margins and tab counts are worked out from them. Board
 * thickness and fit come from the scope's cut parameters, so the same section gives other sizes on
 * another material. Order matters in the second half, since the tab counts use the heights and the
 * edge margin set just before them. cabinet_value resolves the layout afresh for each name, so a
 * bad entry in the section fails even a name that does not use it.
 */
#include "product/builders/kinds/cabinet_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "base/numeric.h"
#include "product/builders/joinery/finger_joint.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using definition::ExprValue;
using definition::spec_table_require_number;

namespace {

// A count from a length ratio: clamped to the 32-bit range, NaN as `lower`,
// never below `lower`.
std::int64_t count_at_least(double value, std::int64_t lower) {
  if (std::isnan(value)) return lower;
  return std::max<std::int64_t>(lower, saturating_cast<std::int32_t>(value));
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double round_count(double value) { return std::floor(value + 0.5); }

// Tabs along one direction of inner length i and outer length o: as many as
// the pitch asks and the tab width allows inside, and as fit between the edge
// margins outside; fewer than 2 is 1.
std::int32_t tab_count(const CabinetLayout& c, double tab_pitch, double i, double o) {
  // The floor of 2 means a long pitch alone never brings the row down to one tab; only the tab
  // width or the outer room can.
  const std::int64_t by_pitch = count_at_least(round_count(i / tab_pitch), 2);
  const std::int64_t a = std::max<std::int64_t>(1, std::min(count_at_least(std::floor(i / c.tab_w), 1), by_pitch));
  const double room = o - 2 * c.edge_margin;
  std::int64_t b = 1;
  if (!(room <= 0)) {
    // n tabs have n - 1 steps between centres, hence the 1 added below, and each step needs a tab
    // plus 2 mm. With 264 mm of room and 30 mm tabs, floor(264 / 32) = 8 steps, so 9 tabs fit.
    const double q = std::floor(room / (c.tab_w + 2));
    b = (std::isnan(q) ? 0 : saturating_cast<std::int32_t>(q)) + std::int64_t{1};
  }
  const std::int64_t count = std::min(a, b);
  return static_cast<std::int32_t>(count < 2 ? 1 : std::min<std::int64_t>(count, INT32_MAX));
}

}  // namespace

bool cabinet_leaves_off(const CabinetLayout& layout, std::string_view panel) {
  return std::find(layout.open_panels.begin(), layout.open_panels.end(), panel) != layout.open_panels.end();
}

Result<ExprValue::List> cabinet_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key) {
  const definition::TomlValue* entry = section.arg(key);
  if (entry == nullptr) return fail("cabinet has no " + std::string(key));
  KOLVO_TRY(ExprValue value, definition::eval_toml_value(scope, *entry));
  if (!value.is_list()) return fail(std::string(key) + " is " + value.to_text() + ", not a list");
  return value.as_list();
}

Result<std::vector<std::string>> cabinet_text_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key) {
  KOLVO_TRY(ExprValue::List values, cabinet_list(scope, section, key));
  return definition::texts_of_values(values);
}

std::vector<double> opening_bottoms(const std::vector<double>& openings, double t) {
  std::vector<double> bottoms;
  bottoms.reserve(openings.size());
  // For t = 6 and openings 100, 150 and 80 the bottoms are 6, 112 and 268.
  double bottom = t;
  for (std::size_t i = 0; i < openings.size(); ++i) {
    if (i > 0) bottom = bottom + openings[i - 1] + t;
    bottoms.push_back(bottom);
  }
  return bottoms;
}

std::optional<double> standard_roller_length(double available) {
  // The tiny allowance keeps a depth that rounding left just under a limit from losing a size: 453
  // gives 450, while 452.9 gives 400.
  const double x = available + 1e-9;
  for (double length : {600.0, 550.0, 500.0, 450.0, 400.0, 350.0, 300.0, 250.0}) {
    if (length + 3 <= x) return length;
  }
  return std::nullopt;
}

Result<CabinetSlides> cabinet_slides(definition::EvalScope& scope, const definition::SpecTable& section, double available) {
  const definition::TomlValue* slide = section.arg("slide");
  if (slide == nullptr) return fail("cabinet has no slide");
  KOLVO_TRY(ExprValue kind, definition::eval_toml_value(scope, *slide));
  CabinetSlides slides;
  slides.slide = kind.to_text();
  KOLVO_TRY(slides.slide_length, spec_table_require_number(scope, section, "slide_length"));
  KOLVO_TRY(slides.slide_setback, spec_table_require_number(scope, section, "slide_setback"));
  if (slides.slide == "roller") {
    // A positive length is taken as given, without matching it to a standard size. Otherwise the
    // setback comes off the depth first, and 0 stands for no roller that fits.
    slides.roller_length = slides.slide_length > 0
                               ? slides.slide_length
                               : standard_roller_length(available - slides.slide_setback).value_or(0.0);
  }
  return slides;
}

Result<CabinetLayout> cabinet_layout(definition::EvalScope& scope, std::string_view part) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr || !def->cabinet) return fail(std::string(part) + " is not part of a cabinet");
  KOLVO_TRY(definition::SpecTable section, definition::SpecTable::from_pairs("cabinet", *def->cabinet));

  CabinetLayout c;
  c.cut = scope.cut_params();
  c.thickness = c.cut.material_thickness;
  c.joint_allowance = finger_clearance(c.cut);
  const double t = c.thickness;
  KOLVO_TRY(c.w, spec_table_require_number(scope, section, "w"));
  KOLVO_TRY(c.d, spec_table_require_number(scope, section, "d"));
  KOLVO_TRY(c.tab_w, spec_table_require_number(scope, section, "tab_w"));
  KOLVO_TRY(ExprValue::List openings, cabinet_list(scope, section, "openings"));
  for (const ExprValue& height : openings) {
    if (!height.is_num()) return fail(definition::expected_number(height));
    c.openings.push_back(height.as_num());
  }
  KOLVO_TRY(c.back_inset, spec_table_require_number(scope, section, "back_inset"));
  c.opening_bottoms = opening_bottoms(c.openings, t);
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double tab_pitch, spec_table_require_number(scope, section, "tab_pitch"));
  // Half the length of a back mortise, which is cut tab_w plus the fit long.
  const double half_slot = std::midpoint(c.joint_allowance, c.tab_w);
  KOLVO_TRY(double finger_pitch, spec_table_require_number(scope, section, "finger_pitch"));
  // The same depth as shelf_depth, spelled out because that field is not set until further down.
  KOLVO_TRY(c.slides, cabinet_slides(scope, section, c.d - c.back_inset - t));
  KOLVO_TRY(c.fills, cabinet_text_list(scope, section, "fills"));
  KOLVO_TRY(c.open_panels, cabinet_text_list(scope, section, "open_panels"));

  c.web = std::fmin(t, tool);
  c.opening_width = c.w - 2 * t;
  // size() is unsigned, so without the empty test size() - 1 would wrap to a huge count.
  const double dividers = c.openings.empty() ? 0.0 : static_cast<double>(c.openings.size() - 1) * t;
  c.external_height = 2 * t + std::accumulate(c.openings.begin(), c.openings.end(), 0.0) + dividers;
  c.interior_height = c.external_height - 2 * t;
  c.shelf_depth = c.d - c.back_inset - t;
  c.back_centre = c.d - c.back_inset - t / 2;
  // Centre of the first mortise from the panel's outer end, placed so that the slot starts web + t
  // in and leaves a web of material beside the adjoining board. With t = 6, tool = 3, no fit and
  // 30 mm tabs it is 3 + 6 + 15 = 24.
  c.edge_margin = std::fmax(0.0, c.web + t + half_slot);
  c.height_tabs = tab_count(c, tab_pitch, c.interior_height, c.external_height);
  c.width_tabs = tab_count(c, tab_pitch, c.opening_width, c.w);
  c.depth_fingers = static_cast<std::int32_t>(count_at_least(round_count(c.d / finger_pitch), 3));
  return c;
}

Result<ExprValue> cabinet_value(definition::EvalScope& scope, std::string_view part, std::string_view name) {
  KOLVO_TRY(CabinetLayout c, cabinet_layout(scope, part));
  if (name == "copies") {
    // Top and bottom share one shape, so this is 2, 1 or 0. A panel listed twice as open is still
    // taken off once.
    return ExprValue::num(2.0 - (cabinet_leaves_off(c, "top") ? 1 : 0) - (cabinet_leaves_off(c, "bottom") ? 1 : 0));
  }
  if (name == "has_back") return ExprValue::boolean(!cabinet_leaves_off(c, "back"));
  if (name == "omits_bottom") return ExprValue::boolean(cabinet_leaves_off(c, "bottom"));
  if (name == "shelf_depth") return ExprValue::num(c.shelf_depth);
  // This is the resolved roller length, not the section's slide_length entry, so other slide types
  // give 0.
  if (name == "slide_length") return ExprValue::num(c.slides.roller_length);
  if (name == "opening_width") return ExprValue::num(c.opening_width);
  if (name == "external_height") return ExprValue::num(c.external_height);
  if (name == "interior_height") return ExprValue::num(c.interior_height);
  if (name == "drawer_openings") {
    double drawers = 0;
    for (std::size_t i = 0; i < c.openings.size(); ++i) {
      // Must agree with fill_of in the panel builder, or the count and the engraved slides drift
      // apart. Three openings with fills "shelves", "drawers" count 2 drawers, as the last entry
      // repeats.
      const std::string fill = i < c.fills.size() ? c.fills[i] : (c.fills.empty() ? "drawers" : c.fills.back());
      if (fill == "drawers") drawers += 1;
    }
    return ExprValue::num(drawers);
  }
  return fail("a cabinet gives no " + std::string(name));
}

}  // namespace kolvo::product
