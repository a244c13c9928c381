/*
 * Answers one derived name of a feature or mark, computed from the scope's numbers and the entry's
 * own keys. feature_value is the way in: it evaluates the entry's condition, then hands the key to
 * a helper chosen by kind. The vent geometry is shared, so a value asked for by name agrees with
 * the maker's-mark field: banded_vent_slot serves both vent_slots_value and maker_mark_field_half,
 * while vent_ring_row supplies the frame and inner edge that vent_solid_inner works from. Rack
 * keystones instead depend on services that may not be set.
 */
#include "definition/expr/feature_values.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "base/float_text.h"
#include "geometry/point.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/window_field.h"

namespace kolvo::definition {

namespace {

using geometry::midpoint;

// The slot length that leaves a web w to the next side's row, for a row
// whose middle is m from the centre on a ring of step s.
double row_length(double m, double width, double web, double step) {
  // The point half a width in from the slot's end, on its middle line, lies width + web short of
  // the neighbour's middle line, which leaves the web between two half widths. With m 50, width 6,
  // web 4 and a step of π/2 this gives 2 × (3 + 40) = 86.
  return 2.0 * (width / 2.0 + (m - width - web - m * std::cos(step)) / std::sin(step));
}

Result<ExprValue> handle_value(EvalScope& scope, std::string_view part, std::string_view key) {
  // The width is 0.44 of the wall length, held between 100 and 140: a length of 300 gives 132, 200
  // gives 100 and 400 gives 140.
  KOLVO_TRY(double length, scope.wall_side_length(part));
  // fmax passes over a NaN length, giving 100.
  const double width = std::fmin(140.0, std::fmax(0.44 * length, 100.0));
  if (key == "width") return ExprValue::num(width);
  // Any key but width lands here, so feature_value must let through only width and height. A width
  // of 132 gives 39.6; 140 would give 42 and is capped at 40.
  return ExprValue::num(std::fmin(40.0, 0.3 * width));
}

Result<ExprValue> lift_dips_count(EvalScope& scope, std::string_view part, const SpecTable& entry) {
  KOLVO_TRY(double length, scope.number(std::string(part) + ".length"));
  KOLVO_TRY(double web, scope.number("web"));
  KOLVO_TRY(double depth, spec_table_require_number(scope, entry, "depth"));
  KOLVO_TRY(double most, spec_table_require_number(scope, entry, "most"));
  // One web is taken off the length once, then whole depths are counted: length 200, web 8 and
  // depth 50 give floor(3.84) = 3, or 2 if most is 2. A length below the web gives a negative
  // count, which is returned as 0.
  const double count = std::fmin(std::floor((length - web) / depth), most);
  return ExprValue::num(count > 0.0 ? count : 0.0);
}

Result<ExprValue> vent_slots_value(EvalScope& scope, std::string_view part, const SpecTable& entry,
                                   std::string_view key) {
  KOLVO_TRY(double d, spec_table_require_number(scope, entry, "width"));
  // The presence of between alone decides whether the entry is a band or a ring row, and the two
  // answer different keys: a band has no inner_edge or solid_inner.
  if (entry.arg("between") != nullptr) {
    KOLVO_TRY(VentBand band, banded_vent_slot(scope, entry, d));
    // A band that does not fit reads as 0 rather than failing, so an expression can test for it.
    // The fits check matters because banded_vent_slot may leave a middle and a too short length
    // set.
    if (key == "middle") return ExprValue::num(band.fits ? band.middle : 0.0);
    if (key == "length") return ExprValue::num(band.fits ? band.length : 0.0);
    return fail("banded vent_slots gives no " + std::string(key));
  }
  KOLVO_TRY(VentRingRow row, vent_ring_row(scope, part, entry, d));
  if (key == "middle") return ExprValue::num(row.middle);
  if (key == "length") return ExprValue::num(row.length);
  if (key == "inner_edge") return ExprValue::num(row.inner_edge);
  if (key == "solid_inner") {
    KOLVO_TRY(double hole, spec_table_require_number(scope, entry, "hole"));
    const TomlValue* inner_row = entry.arg("inner_row");
    // Only a literal TOML true asks for the inner row; the key is not evaluated as an expression.
    const bool wanted = inner_row != nullptr && inner_row->is_boolean() && inner_row->as_boolean();
    return ExprValue::num(vent_solid_inner(row.frame, row.inner_edge, row.length, hole, wanted).edge);
  }
  return fail("vent_slots gives no " + std::string(key));
}

// The least Chebyshev norm max(|x|, |y|) over a rectangle's corners and the
// points where its edges cross the lines y = x, y = -x, x = 0 and y = 0.
double least_chebyshev_norm(const std::array<std::array<double, 2>, 4>& corners) {
  // Along an edge the norm is piecewise linear, so its minimum is at a corner or where the edge
  // crosses one of the four lines. An edge from (10, -5) to (10, 15) has norm 10 at (10, 0), below
  // the 15 of its far corner. Corners must come in order round the rectangle, and only the outline
  // is measured.
  auto norm = [](double x, double y) { return std::fmax(std::fabs(x), std::fabs(y)); };
  // Each line as the linear form a·x + b·y = 0.
  constexpr std::array<std::array<double, 2>, 4> lines = {{{-1, 1}, {1, 1}, {1, 0}, {0, 1}}};
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& p = corners[i];
    const auto& q = corners[(i + 1) % 4];
    least = std::fmin(least, norm(p[0], p[1]));
    const double dx = q[0] - p[0];
    const double dy = q[1] - p[1];
    for (const auto& line : lines) {
      const double along = line[0] * dx + line[1] * dy;
      // The linear form hardly changes along this edge, so the edge runs parallel to the line.
      // Dividing would blow up, and the corners already cover this case.
      if (std::fabs(along) <= 1e-12) continue;
      const double at = -(line[0] * p[0] + line[1] * p[1]) / along;
      // Crossings outside the edge itself are ignored; those exactly at its ends are corners,
      // already measured.
      if (at > 0.0 && at < 1.0) least = std::fmin(least, norm(p[0] + at * dx, p[1] + at * dy));
    }
  }
  return least;
}

// The half side of the largest centred square clear of the T-slots that hold
// the plate and of its vent bands.
Result<ExprValue> maker_mark_field_half(EvalScope& scope, std::string_view part) {
  KOLVO_TRY(WallRing ring, scope.wall_ring());
  const std::uint32_t n = ring.sides;
  std::vector<std::array<double, 2>> directions;
  for (std::uint32_t i = 0; i < n; ++i) {
    // One unit direction per side, the first pointing along negative y. With 4 sides they are (0,
    // -1), (1, 0), (0, 1) and (-1, 0).
    const double angle = (360.0 * i / n - 90.0) * (kPi / 180.0);
    directions.push_back({std::cos(angle), std::sin(angle)});
  }
  // Each slot and band can only lower s. If none applies, s stays infinite and so does the result.
  double s = std::numeric_limits<double>::infinity();
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "t_slide") continue;
    const TomlValue* into = joint.arg("into");
    if (into == nullptr || !into->is_string() || into->as_string() != part) continue;
    // The condition comes before slot_inner is read, so a joint that is not made neither limits
    // the field nor fails over its numbers.
    KOLVO_TRY(bool made, eval_condition(scope, joint.when));
    if (!made) continue;
    KOLVO_TRY(double r, scope.number(name + ".slot_inner"));
    // A centred square of half side s reaches s × (|c| + |d|) in the direction (c, d). For r 50
    // the limit is 50 along an axis, but about 35.4 at 45 degrees, where the square's corner
    // points at the slot.
    for (const auto& [c, d] : directions) s = std::fmin(s, r / (std::fabs(c) + std::fabs(d)));
  }
  if (const PartDef* def = scope.definition().parts.find(part)) {
    for (const SpecTable& entry : def->features) {
      if (entry.name != "vent_slots" || entry.arg("between") == nullptr) continue;
      KOLVO_TRY(bool made, eval_condition(scope, entry.when));
      if (!made) continue;
      KOLVO_TRY(double width, spec_table_require_number(scope, entry, "width"));
      KOLVO_TRY(VentBand band, banded_vent_slot(scope, entry, width));
      if (!band.fits) continue;
      for (const auto& [c, d] : directions) {
        // The slot is a rectangle with u along the side's direction and v across it, turned into
        // place by (c, d). The order array walks round it, since least_chebyshev_norm takes
        // neighbouring entries as edges. Middle 40, width 6 and length 30 limit s to 37 along an
        // axis and to 37 / √2, about 26.2, at 45 degrees.
        std::array<std::array<double, 2>, 4> corners;
        const double u[2] = {band.middle - width / 2.0, band.middle + width / 2.0};
        const double v[2] = {-band.length / 2.0, band.length / 2.0};
        const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
          const double a = u[order[k][0]];
          const double b = v[order[k][1]];
          corners[k] = {a * c - b * d, a * d + b * c};
        }
        s = std::fmin(s, least_chebyshev_norm(corners));
      }
    }
  }
  KOLVO_TRY(double web, scope.number("web"));
  // The web is taken off once at the end, so it separates the field from whichever slot or band
  // came nearest.
  return ExprValue::num(s - web);
}

// A carved face: its field, and whether the carving (drawn for a 100 × 80
// field) keeps its finest detail a cutter width plus 1 mm when scaled to it.
Result<ExprValue> jack_face_value(EvalScope& scope, const SpecTable& entry, std::string_view key) {
  KOLVO_TRY(FieldRect field, window_field(scope, entry));
  const auto [x0, x1] = field.x;
  const auto [y0, y1] = field.y;
  // The bounds are checked before the key, so a reversed field fails for every key. Equal bounds
  // pass and give a size of 0.
  if (x0 > x1) return fail("minX (" + format_debug(x0) + ") must be <= maxX (" + format_debug(x1) + ")");
  if (y0 > y1) return fail("minY (" + format_debug(y0) + ") must be <= maxY (" + format_debug(y1) + ")");
  const double field_w = x1 - x0;
  const double field_h = y1 - y0;
  if (key == "field_w") return ExprValue::num(field_w);
  if (key == "field_h") return ExprValue::num(field_h);
  if (key == "fits") {
    KOLVO_TRY(double tool, scope.number("tool"));
    // The tighter side sets the scale: a 75 × 80 field scales by 0.75, giving 0.75 × 8 = 6, which
    // fits a tool of up to 5.
    return ExprValue::boolean(std::fmin(field_w / 100.0, field_h / 80.0) * 8.0 >= tool + 1.0);
  }
  return fail("a carved face gives no " + std::string(key));
}

Result<ExprValue> rack_keystones_value(EvalScope& scope, std::string_view part, std::string_view key) {
  const auto services = derived_services();
  // Both services are required up front, even for keys such as depth that would need only the row.
  if (!services->rack_keystone_row || !services->keystone_openings) {
    return fail(not_available("rack_keystones"));
  }
  KOLVO_TRY(KeystoneRow row, services->rack_keystone_row(scope, part));
  double ports = row.ports;
  // A row with 0 ports stands for as many as fit, so the number is taken from keystone_openings.
  // The max_ports key asks for that number whatever the row says.
  if (row.ports == 0) {
    KOLVO_TRY(std::uint32_t fitting, services->keystone_openings(scope, part));
    ports = fitting;
  }
  if (key == "ports") return ExprValue::num(ports);
  if (key == "max_ports") {
    KOLVO_TRY(std::uint32_t fitting, services->keystone_openings(scope, part));
    return ExprValue::num(fitting);
  }
  if (key == "depth") return ExprValue::num(row.t - row.web);
  if (key == "laser") return ExprValue::boolean(scope.cut_params().laser);
  if (key == "groups") {
    if (ports == 0.0) return ExprValue::num(0.0);
    // A group of 0 means one undivided group, which also avoids dividing by zero. As ports is a
    // double the division keeps its fraction: 10 ports in groups of 4 give 2.5, rounded up to 3.
    return ExprValue::num(row.group == 0 ? 1.0 : std::ceil(ports / row.group));
  }
  const double pocket_h = row.keystone_height + 4.0;
  if (key == "pocket_h") return ExprValue::num(pocket_h);
  // The pocket is centred in the height: 1 unit gives 43.66, so a keystone height of 16 makes a
  // pocket of 20 starting at 21.83 - 10 = 11.83.
  if (key == "pocket_bottom") return ExprValue::num((row.units * 44.45 - 0.79) * 0.5 - pocket_h * 0.5);
  return fail("a keystone row gives no " + std::string(key));
}

}  // namespace

Result<VentBand> banded_vent_slot(EvalScope& scope, const SpecTable& entry, double width) {
  const TomlValue* between = entry.arg("between");
  if (between == nullptr) return fail("no band");
  KOLVO_TRY(ExprValue value, eval_toml_value(scope, *between));
  if (!value.is_list()) return fail("expected a list of numbers, got " + value.to_text());
  KOLVO_TRY(std::vector<double> ends, values_to_numbers(value.as_list()));
  if (ends.size() != 2) return fail("between takes two distances");
  VentBand band;
  band.width = width;
  // A band too narrow for the slot returns before longest is read, with only its width set. Ends
  // given in falling order have a negative gap and also stop here for a positive width.
  if (width > ends[1] - ends[0]) return band;
  const double v = midpoint(ends[0], ends[1]);
  KOLVO_TRY(RingFrame frame, ring_frame(scope, std::nullopt, width));
  KOLVO_TRY(double longest, spec_table_require_number(scope, entry, "longest"));
  band.middle = v;
  band.length = std::fmin(row_length(v, width, frame.web, frame.step), longest);
  // A slot must be at least twice as long as wide, so width 6 needs 12. Middle and length stay set
  // when this fails; callers must look at fits first.
  band.fits = band.length >= 2.0 * width;
  return band;
}

Result<VentRingRow> vent_ring_row(EvalScope& scope, std::string_view part, const SpecTable& entry, double width) {
  VentRingRow row;
  KOLVO_TRY(row.frame, ring_frame(scope, part, width));
  KOLVO_TRY(double outer_web, spec_table_require_number(scope, entry, "outer_web"));
  KOLVO_TRY(double end_clear, spec_table_require_number(scope, entry, "end_clear"));
  // The row is measured inwards from the plate's flat: flats 100, outer_web 10 and width 6 put the
  // middle at 87 and the inner edge at 84. No fit is judged here, and vent_solid_inner makes its
  // own length check.
  row.middle = row.frame.flats - outer_web - width / 2.0;
  // fmin passes over a NaN length, leaving the cap.
  row.length = std::fmin(row_length(row.middle, width, row.frame.web, row.frame.step),
                         row.frame.side - 2.0 * end_clear);
  row.inner_edge = row.frame.flats - outer_web - width;
  return row;
}

InnerVentSlot inner_vent_slot(const RingFrame& frame, double inner_edge, double hole, bool inner_row) {
  const double w = frame.width;
  const double s = frame.step;
  // With inner_edge 84 and hole 60 the slot's middle is at (84 + 30) / 2 = 57. The first bound on
  // room keeps a web from the neighbouring ring row, the second a web from the neighbouring inner
  // slot. Width 6, web 4 and step π/2 give 2 × min(80, 50) = 100, so the hole caps the length at
  // 60.
  const double g = midpoint(inner_edge, hole / 2.0);
  // fmin passes over a NaN operand: a NaN room on one side gives the other.
  const double room = 2.0 * std::fmin(w / 2.0 + (inner_edge - frame.web - w / 2.0 - g * std::cos(s)) / std::sin(s),
                                      w / 2.0 + (g - w - frame.web - g * std::cos(s)) / std::sin(s));
  const double length = std::fmin(hole, room);
  const bool fits = inner_row && w + 2.0 * frame.web <= inner_edge - hole / 2.0 && 2.0 * w <= length;
  return InnerVentSlot{fits, g, length};
}

SolidInner vent_solid_inner(const RingFrame& frame, double inner_edge, double slot_length, double hole,
                            bool inner_row) {
  const InnerVentSlot inner = inner_vent_slot(frame, inner_edge, hole, inner_row);
  // The inner row also needs a ring row at least twice as long as wide. When it fits, the edge is
  // the slot's outer side, 57 + 3 = 60 in the numbers above; otherwise it is the rim of the hole,
  // 30.
  const bool fits = inner.fits && slot_length >= 2.0 * frame.width;
  return SolidInner{fits ? inner.middle + frame.width / 2.0 : hole / 2.0, fits};
}

Result<ExprValue> feature_value(EvalScope& scope, std::string_view part, const SpecTable& entry,
                                std::string_view key) {
  KOLVO_TRY(bool made, eval_condition(scope, entry.when));
  const std::string& kind = entry.name;
  // An entry that is not cut fails before its key is looked at, so even an unknown key reports
  // this error.
  if (!made) return fail(std::string(part) + " " + kind + " is not cut here");
  if (kind == "handle" && (key == "width" || key == "height")) return handle_value(scope, part, key);
  if (kind == "vent_slots") return vent_slots_value(scope, part, entry, key);
  if (kind == "lift_dips" && key == "count") return lift_dips_count(scope, part, entry);
  if (kind == "maker_mark" && key == "field_half") return maker_mark_field_half(scope, part);
  if (kind == "jack_face") return jack_face_value(scope, entry, key);
  if (kind == "rack_keystones") return rack_keystones_value(scope, part, key);
  return fail(gives_no_error(kind, key));
}

}  // namespace kolvo::definition
