/*
 * Turns a rack_panel section into a RackPanelLayout and works out the faceplate's geometry from
 * it. rack_panel_layout reads and checks the inputs, then stores the cut web and, when the mark is
 * on, the strip's rectangle. The other functions are pure: they take the layout or a unit count
 * and derive rectangles, hole heights and screw lengths afresh, and rack_panel_value picks among
 * those results by name. Rectangles go through checked_rect, so crossed edges come back as a
 * failure and not as an inverted shape.
 */
#include "product/builders/kinds/rack_panel_layout.h"

#include <cmath>
#include <string>

#include "base/numeric.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/cut_params.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;
using geometry::Point;
using geometry::Rect;

namespace {

double larger(double a, double b) { return a > b ? a : b; }
double smaller(double a, double b) { return a < b ? a : b; }

// The unit count of a section's "u": rounded, 0 to 1000, at least 1.
Result<std::uint32_t> read_units(definition::EvalScope& scope, const definition::SpecTable& section) {
  KOLVO_TRY(double u, definition::spec_table_require_number(scope, section, "u"));
  return definition::whole_count(u);
}

// Only the text "yes" turns the maker's mark on; a failed name leaves it off.
bool maker_mark_on(definition::EvalScope& scope) {
  // A failed resolve tests false, so the && chain stops before the value is touched.
  Result<ExprValue> mark = scope.resolve("MAKER_MARK");
  return mark && mark->is_text() && mark->as_text() == "yes";
}

}  // namespace

// Equal edges pass, so a rectangle of no width or height is a valid result; rack_panel_face_rect
// relies on this.
Result<Rect> checked_rect(double min_x, double min_y, double max_x, double max_y) {
  auto rect = Rect::create(min_x, min_y, max_x, max_y);
  if (!rect) return fail(rect.error().message);
  return *rect;
}

Status check_rack_units(std::uint32_t count) {
  if (count == 0) return fail("a rack panel is at least 1U, got 0");
  return ok();
}

Result<RackPanelLayout> rack_panel_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "rack_panel", std::string(part) + " is not a rack panel"));
  RackPanelLayout layout;
  KOLVO_TRY(layout.units, read_units(scope, section));
  std::string standard = "19";
  if (section.arg("standard") != nullptr) {
    KOLVO_TRY(standard, section_text(scope, section, "standard"));
  }
  // Just the exact text "10" picks the ten-inch standard; other texts behave like "19".
  layout.ten_inch = standard == "10";
  // The count reader accepts 0, so this check is what refuses it. It runs after standard is read,
  // so a failure there is reported first.
  KOLVO_TRY_STATUS(check_rack_units(layout.units));
  KOLVO_TRY(layout.t, scope.number("t"));
  KOLVO_TRY(layout.tool, scope.number("tool"));
  KOLVO_TRY(double brand_w, definition::spec_table_number(scope, section, "brand_w", 0.0));
  const bool mark_on = maker_mark_on(scope);
  layout.cut_web = definition::cut_web(layout.t, layout.tool);
  // The strip ends one cut web short of the face's right edge, so its width is brand_w - cut_web:
  // 40 with a web of 3 gives 37. A brand_w no wider than the web leaves no strip, as does the
  // default of 0.
  if (mark_on && brand_w > layout.cut_web) {
    KOLVO_TRY(Rect inset, rack_panel_inset_rect(layout.units, layout.ten_inch, layout.cut_web));
    KOLVO_TRY(Rect face, rack_panel_inset_rect(layout.units, layout.ten_inch, 0.0));
    KOLVO_TRY(layout.brand, checked_rect(face.max_x - brand_w, inset.min_y, inset.max_x, inset.max_y));
  }
  return layout;
}

Result<Rect> rack_panel_inset_rect(std::uint32_t units, bool ten_inch, double margin) {
  const rack::Standard& standard = rack::standard(ten_inch);
  const double h = rack::panel_h(units);
  return checked_rect(standard.ear_w() + margin, margin, standard.face_right() - margin, h - margin);
}

Result<Rect> rack_panel_face_rect(const RackPanelLayout& layout, double margin) {
  KOLVO_TRY(Rect inset, rack_panel_inset_rect(layout.units, layout.ten_inch, margin));
  const rack::Standard& standard = rack::standard(layout.ten_inch);
  const double e = standard.ear_w();
  const double r = standard.face_right();
  KOLVO_TRY_STATUS(checked_rect(e, 0.0, r, rack::panel_h(layout.units)));
  // The strip starts brand_w in from the face's right edge, so this is brand_w plus one cut web:
  // 40 and 3 take 43 off both sides.
  const double strip = layout.brand ? r - layout.brand->min_x + layout.cut_web : 0.0;
  const double min_x = larger(inset.min_x, e + strip);
  // Clamping to min_x makes an oversized strip give a field of zero width; without it the edges
  // would cross and checked_rect would fail.
  const double max_x = larger(smaller(inset.max_x, r - strip), min_x);
  return checked_rect(min_x, inset.min_y, max_x, inset.max_y);
}

Result<std::vector<double>> rack_hole_positions(std::uint32_t count) {
  KOLVO_TRY_STATUS(check_rack_units(count));
  std::vector<double> heights;
  heights.reserve(3 * static_cast<std::size_t>(count));
  for (std::uint32_t k = 0; k < count; ++k) {
    // Offsets count from the foot of a unit; taking off kPanelInset measures them from the panel's
    // own bottom edge.
    for (double offset : rack::kHoleOffsets) heights.push_back(k * rack::kUnit + offset - rack::kPanelInset);
  }
  return heights;
}

std::vector<Point> rack_ear_hole_points(std::uint32_t units, bool ten_inch) {
  auto heights = rack_hole_positions(units);
  if (!heights) return {};
  const rack::Standard& standard = rack::standard(ten_inch);
  std::vector<Point> points;
  points.reserve(2 * heights->size());
  for (double y : *heights) points.push_back({standard.left_hole_x(), y});
  for (double y : *heights) points.push_back({standard.right_hole_x(), y});
  return points;
}

std::int32_t rack_screw_length(double t) {
  const double x = t + 8;
  // NaN would fail the comparisons below and reach the cast.
  if (std::isnan(x)) return 0;
  for (std::int32_t length : {12, 16, 20, 25, 30, 35, 40, 45, 50, 60}) {
    // The list must stay ascending, since the first length that reaches t + 8 wins: t = 6 needs 14
    // and takes 16. Past 60 it rounds up to tens, so t = 55 needs 63 and takes 70.
    if (length >= x) return length;
  }
  return saturating_cast<std::int32_t>(10 * std::ceil(x / 10));
}

Result<ExprValue> rack_panel_value(const RackPanelLayout& layout, std::string_view member) {
  if (member.starts_with("brand_")) {
    const std::string_view rest = member.substr(6);
    const std::optional<Rect>& b = layout.brand;
    // Without a strip the measurements read 0; brand_on tells that apart from a real 0.
    auto strip = [&](auto of) { return ExprValue::num(b ? of(*b) : 0.0); };
    if (rest == "on") return ExprValue::boolean(b.has_value());
    if (rest == "x") return strip([](const Rect& r) { return safe_midpoint(r.min_x, r.max_x); });
    if (rest == "top") return strip([](const Rect& r) { return r.max_y; });
    if (rest == "w") return strip([](const Rect& r) { return r.max_x - r.min_x; });
    if (rest == "h") return strip([](const Rect& r) { return r.max_y - r.min_y; });
    return fail("a rack panel gives no brand_" + std::string(rest), std::string(kNoRackPanelMemberCode));
  }
  // Worked out before the name is looked at, so a field that cannot be made fails every name
  // below, even units.
  KOLVO_TRY(Rect field, rack_panel_face_rect(layout, layout.cut_web));
  const rack::Standard& standard = rack::standard(layout.ten_inch);
  if (member == "units") return ExprValue::num(layout.units);
  // Counts both ears: 2U gives 12.
  if (member == "holes") return ExprValue::num(static_cast<double>(rack_ear_hole_points(layout.units, layout.ten_inch).size()));
  if (member == "panel_w") return ExprValue::num(standard.panel_w);
  if (member == "panel_h") return ExprValue::num(rack::panel_h(layout.units));
  if (member == "field_x0") return ExprValue::num(field.min_x);
  if (member == "field_y0") return ExprValue::num(field.min_y);
  if (member == "field_x1") return ExprValue::num(field.max_x);
  if (member == "field_y1") return ExprValue::num(field.max_y);
  if (member == "field_w") return ExprValue::num(field.max_x - field.min_x);
  if (member == "field_h") return ExprValue::num(field.max_y - field.min_y);
  if (member == "screw_len") return ExprValue::num(rack_screw_length(layout.t));
  return fail("a rack panel gives no " + std::string(member), std::string(kNoRackPanelMemberCode));
}

}  // namespace kolvo::product
