/*
 * Evaluates the hole entries of a part definition into polygons and cuts handle slots into a part.
 * part_hole_specs filters the entries by their condition, and build_hole turns one entry into a
 * polygon through the builder for its shape key. Values are evaluated in the caller's scope, and
 * the first error ends the work. cut_handle takes plain numbers, such as those grip_number reads,
 * and stores each slot twice, as a hole and as a window.
 */
#include "mark/part_holes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "base/numeric.h"
#include "mark/mark_readers.h"
#include "mark/mark_services.h"
#include "mark/shapes.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using geometry::Polygon;
using definition::EvalScope;
using definition::ExprValue;
using definition::TomlValue;

constexpr double kRimGap = 10.0;

Result<double> number_of(EvalScope& scope, const TomlValue& value) {
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, value));
  if (!evaluated.is_num()) return fail(definition::expected_number(evaluated));
  return evaluated.as_num();
}

// Leaves the count of numbers open, so each caller checks for two before it indexes the list.
Result<std::vector<double>> numbers_of(EvalScope& scope, const TomlValue& value) {
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, value));
  return number_list(std::move(evaluated));
}

Result<Polygon> box_hole(EvalScope& scope, const TomlValue& box) {
  auto key = [&](const char* name) -> Result<const TomlValue*> {
    const TomlValue* value = box.find(name);
    if (value == nullptr) return fail(std::string("a rounded box has a ") + name);
    return value;
  };
  KOLVO_TRY(const TomlValue* at_value, key("at"));
  KOLVO_TRY(std::vector<double> at, numbers_of(scope, *at_value));
  KOLVO_TRY(const TomlValue* size_value, key("size"));
  KOLVO_TRY(std::vector<double> size, numbers_of(scope, *size_value));
  KOLVO_TRY(const TomlValue* round_value, key("round"));
  KOLVO_TRY(double round, number_of(scope, *round_value));
  // Checked after all three keys are read, so a missing or bad `round` is reported ahead of a
  // wrong count.
  if (at.size() != 2 || size.size() != 2) return fail("a rounded box has an at and a size of two numbers");
  return rounded_box_shape(at[0], at[1], size[0], size[1], round);
}

Result<Polygon> circle_hole(EvalScope& scope, const TomlValue& circle) {
  const TomlValue* d_value = circle.find("d");
  if (d_value == nullptr) return fail("a circle has a diameter");
  KOLVO_TRY(double d, number_of(scope, *d_value));
  // A circle without `at` is centred on the origin.
  Point centre{0.0, 0.0};
  if (const TomlValue* at_value = circle.find("at")) {
    KOLVO_TRY(std::vector<double> at, numbers_of(scope, *at_value));
    if (at.size() != 2) return fail("a hole stands at two numbers");
    centre = {at[0], at[1]};
  }
  auto made = Polygon::circle(centre.x, centre.y, d / 2.0);
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

}  // namespace

Result<std::vector<definition::SpecTable>> part_hole_specs(EvalScope& scope, std::string_view part_name) {
  std::vector<definition::SpecTable> kept;
  const definition::PartDef* part = definition::part_def(scope.definition(), part_name);
  if (part == nullptr) return kept;
  for (const definition::TomlTable& table : part->holes) {
    // Parsed before the condition is tested, so a malformed entry fails the whole call even if its
    // `when` would not hold.
    KOLVO_TRY(definition::SpecTable entry, definition::SpecTable::from_pairs("hole", table));
    KOLVO_TRY(bool holds, definition::eval_condition(scope, entry.when));
    if (holds) kept.push_back(std::move(entry));
  }
  return kept;
}

Result<Polygon> build_hole(EvalScope& scope, const definition::SpecTable& entry) {
  // The presence of a key alone picks the shape: an error from the chosen builder is returned, and
  // no later key is tried.
  if (const TomlValue* rounded = entry.arg("rounded")) return rounded_hole(scope, *rounded);
  if (const TomlValue* outline = entry.arg("outline")) return outline_from_steps(scope, *outline);
  if (const TomlValue* box = entry.arg("box")) return box_hole(scope, *box);
  if (const TomlValue* circle = entry.arg("circle")) return circle_hole(scope, *circle);
  return fail("a hole is a circle or a rounded polygon");
}

Result<Polygon> rounded_hole(EvalScope& scope, const TomlValue& rounded) {
  const TomlValue* round_value = rounded.find("round");
  if (round_value == nullptr) return fail("a rounded hole has a round");
  KOLVO_TRY(double round, number_of(scope, *round_value));
  // The points must be written out: an expression giving a list is refused.
  const TomlValue* points_value = rounded.find("points");
  if (points_value == nullptr || !points_value->is_array()) return fail("a rounded hole has points");
  std::vector<Point> points;
  for (const TomlValue& element : points_value->as_array()) {
    // The list itself is literal, but each element is evaluated, so a single point may come from
    // an expression.
    KOLVO_TRY(std::vector<double> xy, numbers_of(scope, element));
    if (xy.size() != 2) return fail("a point is two numbers");
    points.push_back({xy[0], xy[1]});
  }
  // One radius per point: four points with a `round` of 5 give {5, 5, 5, 5}.
  const std::vector<double> radii(points.size(), round);
  return rounded_polygon(points, radii);
}

Result<double> grip_number(const TomlValue& grip, EvalScope& scope, std::string_view key) {
  const TomlValue* value = grip.find(key);
  if (value == nullptr) return fail("a grip has a " + std::string(key));
  return number_of(scope, *value);
}

Result<part::PartGeometry> cut_handle(part::PartGeometry part, double x, double rim, double width) {
  // A width of 250 gives a slot 110 long and 33 high; a width of 800 gives 352, held to 140, and a
  // height of 42, held to 40.
  const double length = std::fmin(std::fmax(0.44 * width, 100.0), 140.0);
  const double height = std::fmin(0.3 * length, 40.0);
  // A rim of exactly the height plus the gap passes: 50 does for a slot 40 high.
  if (rim < height + kRimGap) {
    return fail("the field (" + format_fixed_decimals(rim, 1) + " mm, rim to floor) is too short for a " +
                format_fixed_decimals(height, 1) + " mm handle plus its " + format_fixed_decimals(kRimGap, 1) +
                " mm rim gap");
  }
  double y = rim - kRimGap - height / 2.0;
  // Takes effect when the rim is under the height plus two gaps. With a slot 40 high, a rim of 100
  // keeps y = 70, while a rim of 55 would leave 5 below, so y becomes 27.5 with 7.5 above and
  // below.
  if (y - height / 2.0 < kRimGap) y = rim / 2.0;
  // Rounds width / 700 to the nearest whole number, halves up: 1049 gives 1, 1050 gives 2 and 1750
  // gives 3. Widths under 350 give 0, which the next line raises to 1.
  std::int32_t count = saturating_cast<std::int32_t>(std::floor(width / 700.0 + 0.5));
  if (count < 2) count = 1;
  // Equal steps from edge to middle, middle to middle and middle to edge: a width of 1400 with two
  // slots steps by about 466.7, so they stand about 233.3 either side of x. With one slot both
  // ends of the range are x.
  const double spacing = width / (static_cast<double>(count) + 1.0);
  KOLVO_TRY(std::vector<double> middles,
            definition::linspace(x - width / 2.0 + spacing, x + width / 2.0 - spacing, count));
  for (double cx : middles) {
    KOLVO_TRY(part::Obround obround, part::check_obround(cx, y, length, height));
    KOLVO_TRY(Polygon slot, part::horizontal_obround(obround));
    // The holes get a clone because the slot itself is moved into the windows next.
    part = part::add_polygons(std::move(part), {slot.clone()}, "handle", 0, 0);
    part.windows.push_back(std::move(slot));
  }
  return part;
}

}  // namespace kolvo::mark
