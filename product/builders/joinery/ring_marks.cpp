/*
 * Finishes a wall panel with a keyhole cut and two kinds of engraving. The three steps share no
 * state: each takes the part, adds its own geometry and returns it, or returns it unchanged when
 * the definition asks for nothing. Both engraving steps collect their marks with marks_of_kind,
 * skip those whose condition is false, and only then read the field, so a disabled mark cannot
 * fail on its field.
 */
#include "product/builders/joinery/ring_marks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/part_art.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/line_text.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/window_field.h"
#include "definition/kind_records/whole_number.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using part::PartGeometry;
using part::add_polygons;

namespace {

constexpr double kMaxNumberHeight = 5.0;
constexpr double kMinNumberHeight = 1.5;

// The field with its two orderings checked, in the rectangle's own words.
Result<definition::FieldRect> ordered_field(definition::EvalScope& scope, const definition::SpecTable& mark) {
  KOLVO_TRY(definition::FieldRect field, definition::window_field(scope, mark));
  if (field.x[0] > field.x[1]) {
    return fail("minX (" + format_debug(field.x[0]) + ") must be <= maxX (" + format_debug(field.x[1]) + ")");
  }
  if (field.y[0] > field.y[1]) {
    return fail("minY (" + format_debug(field.y[0]) + ") must be <= maxY (" + format_debug(field.y[1]) + ")");
  }
  return field;
}

// Returns copies in definition order, without testing their conditions. A part that has no
// definition gives an empty list, so the callers' loops do nothing.
std::vector<definition::SpecTable> marks_of_kind(definition::EvalScope& scope, std::string_view part, std::string_view kind) {
  std::vector<definition::SpecTable> found;
  if (const definition::PartDef* def = definition::part_def(scope.definition(), part)) {
    for (const definition::SpecTable& mark : def->marks) {
      if (mark.name == kind) found.push_back(mark);
    }
  }
  return found;
}

// The height is the smallest of 70% of the field's height, the height at which the label fills 70%
// of its width, and the 5 mm cap. In a field wide enough, 4 mm of height gives 2.8 mm digits,
// while 2 mm gives 1.4 and the number is left out.
Result<PartGeometry> engrave_number(PartGeometry part, const definition::FieldRect& field, std::uint32_t number) {
  const std::string label = std::to_string(number);
  const definition::LineText text(label, 1.0, mark_base::line_font());
  const double unit_width = text.advance_width(1.0);
  double height = 0.7 * (field.y[1] - field.y[0]);
  const double by_width = 0.7 * (field.x[1] - field.x[0]) / unit_width;
  // A width limit of 0 / 0 is NaN and is passed over, so the field's height decides alone.
  if (!std::isnan(by_width)) height = std::min(height, by_width);
  height = std::min(height, kMaxNumberHeight);
  // Negated so that a NaN height also leaves the part without a number.
  if (!(height >= kMinNumberHeight)) return part;
  const geometry::Point centre = rect_centre(field);
  // The label is laid out at size 1, starting half its width left of the origin. Scaling by height
  // therefore keeps it centred across, and the shift then carries the origin to the field's
  // centre.
  const mark_base::ArtRecord strokes = text.stroke_paths(-unit_width / 2, 0.5, 1.0);
  KOLVO_TRY(mark_base::ArtRecord placed,
            mark_base::transform_path_set(strokes, mark_base::Affine{height, 0.0, 0.0, height, centre.x, centre.y}));
  return mark::add_part_art(placed, std::move(part), "ring-position", "");
}

// A rib's two ends share this x; bulge is how far the middle of the arc stands off the line
// between them.
struct Rib {
  double x = 0.0;
  double bulge = 0.0;  // signed: negative bows towards -x
};

}  // namespace

Result<std::uint32_t> ring_position_index(definition::EvalScope& scope, std::uint32_t position) {
  KOLVO_TRY(double sides, scope.number("walls.sides"));
  KOLVO_TRY(std::uint32_t n, definition::whole_number_in_range(sides));
  // a mod 0 has no value: a ring without walls has no positions to number.
  if (n == 0) return fail("a ring of 0 walls has no positions");
  // With 6 walls, position 0 gives 0, 1 gives 5, and 7 gives 5 again. The inner remainder keeps
  // the unsigned subtraction from wrapping, and the outer one turns n back into 0.
  return (n - position % n) % n;
}

geometry::Point rect_centre(const definition::FieldRect& field) {
  return {safe_midpoint(field.x[0], field.x[1]), safe_midpoint(field.y[0], field.y[1])};
}

Result<PartGeometry> cut_pivot_keyhole(definition::EvalScope& scope, PartGeometry part, std::string_view part_name, double middle) {
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "pivot") continue;
    const definition::TomlValue* into = joint.arg("into");
    if (into == nullptr || !into->is_string() || into->as_string() != part_name) continue;
    // The values are looked up under the joint's key in the definition, not its kind: a pivot
    // joint keyed "lid" reads lid.hole_radius and lid.keyhole_y.
    KOLVO_TRY(double radius, scope.number(name + ".hole_radius"));
    KOLVO_TRY(double y, scope.number(name + ".keyhole_y"));
    auto hole = geometry::Polygon::circle(middle, y, radius);
    if (!hole) return fail(hole.error().text());
    std::vector<geometry::Polygon> holes;
    holes.push_back(std::move(*hole));
    return add_polygons(std::move(part), std::move(holes), "keyhole", 0, 0);
  }
  return part;
}

Result<PartGeometry> engrave_ring_positions(definition::EvalScope& scope, PartGeometry part, std::string_view part_name,
                                            std::uint32_t position) {
  KOLVO_TRY(bool differs, needs_panel_per_position(scope, part_name));
  if (!differs) return part;
  for (const definition::SpecTable& mark : marks_of_kind(scope, part_name, "ring_position")) {
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, mark.when));
    if (!enabled) continue;
    KOLVO_TRY(definition::FieldRect field, ordered_field(scope, mark));
    // Found inside the loop, so a ring of 0 walls is an error only when an enabled mark needs a
    // number.
    KOLVO_TRY(std::uint32_t index, ring_position_index(scope, position));
    KOLVO_TRY(part, engrave_number(std::move(part), field, index + 1));
  }
  return part;
}

Result<PartGeometry> engrave_pumpkin_ribs(definition::EvalScope& scope, PartGeometry part, std::string_view part_name) {
  for (const definition::SpecTable& mark : marks_of_kind(scope, part_name, "pumpkin_ribs")) {
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, mark.when));
    if (!enabled) continue;
    KOLVO_TRY(definition::FieldRect field, ordered_field(scope, mark));
    KOLVO_TRY(double margin, definition::spec_table_require_number(scope, mark, "margin"));
    bool whole = false;
    if (const definition::TomlValue* whole_value = mark.arg("whole")) {
      KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *whole_value));
      if (!value.is_bool()) return fail("expected true or false, got " + value.to_text());
      whole = value.as_bool();
    }
    KOLVO_TRY(double web, scope.number("web"));
    // With margin 10 and web 4 the bow is 4. An outer rib starts 2 outside the field and so
    // reaches 6 out, margin less one web, which leaves a full web before the margin ends.
    const double d = std::max(margin - 1.5 * web, 0.0);
    const double min_x = field.x[0];
    const double max_x = field.x[1];
    std::vector<Rib> ribs{{min_x - web / 2, -d}, {max_x + web / 2, d}};
    if (whole) {
      // The extra ribs stand at the quarter points and bow away from the middle like the outer
      // ones: a field from 0 to 80 puts them at 20 and 60.
      const double q = (max_x - min_x) / 4;
      ribs.push_back({min_x + q, -d});
      ribs.push_back({max_x - q, d});
    }
    const double y0 = field.y[0] - margin / 2;
    const double y1 = field.y[1] + margin / 2;
    const double h = (y1 - y0) / 2;
    const double ym = safe_midpoint(y0, y1);
    for (const Rib& rib : ribs) {
      // A flat rib must be skipped, since the radius below divides by the bulge. The negated zero
      // of a left-hand rib compares equal to 0.0 as well.
      if (rib.bulge == 0.0) continue;
      const double bulge = std::abs(rib.bulge);
      const double sign = rib.bulge > 0 ? 1.0 : -1.0;
      // Radius of the circle through both ends whose arc rises by bulge over the half-length h: h
      // 30 and bulge 4 give 916 / 8 = 114.5. The centre then lies 110.5 from the rib's x, on the
      // side away from the bow.
      const double radius = (h * h + bulge * bulge) / (2 * bulge);
      const geometry::Point centre{rib.x - sign * (radius - bulge), ym};
      geometry::Path path;
      path.vertices = {{rib.x, y0}, {rib.x, y1}};
      // The direction flag has to change with the sign of the bulge; otherwise the arc would run
      // the long way round the circle.
      path.arcs = {geometry::EdgeArc::arc(centre, rib.bulge < 0), geometry::EdgeArc::straight()};
      part = mark::add_named_path(std::move(part), std::move(path), "rib", -1);
    }
  }
  return part;
}

}  // namespace kolvo::product
