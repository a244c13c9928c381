/*
 * Turns an outline table into one closed polygon, evaluating its values in the scope as they are
 * needed. `outline_from_steps` picks the form; rectangles and rounded shapes go to ready-made
 * shape functions, while the free and mirrored forms feed a contour builder edge by edge. The
 * builder is moved into each call and replaced by what comes back, so the steps must run in travel
 * order. A value of the wrong type or an unknown step ends the work with an error.
 */
#include "product/builders/elements/outline.h"

#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "base/float_text.h"
#include "mark/mark_readers.h"
#include "mark/outline_steps.h"
#include "mark/part_holes.h"
#include "mark/shapes.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using definition::EvalScope;
using definition::TomlValue;

namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;

// A result that is no number is refused, not converted.
Result<double> number_of(EvalScope& scope, const TomlValue& value) {
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, value));
  if (!evaluated.is_num()) return fail(definition::expected_number(evaluated));
  return evaluated.as_num();
}

Result<bool> bool_of(EvalScope& scope, const TomlValue& value) {
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, value));
  return mark::expect_bool(std::move(evaluated));
}

// An optional flag that defaults to false.
Result<bool> optional_bool(EvalScope& scope, const TomlValue* value) {
  if (value == nullptr) return false;
  return bool_of(scope, *value);
}

Result<Polygon> rectangle_outline(EvalScope& scope, const TomlValue& outline, const TomlValue& size_value) {
  KOLVO_TRY(definition::ExprValue size, definition::eval_toml_value(scope, size_value));
  KOLVO_TRY(std::vector<double> size_numbers, mark::number_list(std::move(size)));
  if (size_numbers.size() != 2) return fail("a rectangle is a width and a height");
  const double w = size_numbers[0];
  const double h = size_numbers[1];
  // The plain rectangle's checks hold for every form: an arrow or a rounded
  // rectangle of no width would run clockwise.
  auto plain = Polygon::rect(0.0, 0.0, w, h);
  if (!plain) return fail(plain.error().to_error());
  // The arrow is looked at before the rounding, so a positive arrow leaves `round` unread. An
  // arrow of 0 or less falls through to `round`, and a round of 0 or less to the plain rectangle.
  if (const TomlValue* arrow_value = outline.find("arrow")) {
    KOLVO_TRY(double arrow, number_of(scope, *arrow_value));
    if (arrow > 0.0) {
      // An arrow as high as the outline is refused too: 50 on a height of 50 would leave sides of
      // no length.
      if (!(arrow < h)) {
        return fail("an arrow point " + format_display(arrow) + " mm high leaves no side on a " +
                    format_display(h) + " mm high outline");
      }
      return mark::house_outline(w, h, arrow);
    }
  }
  if (const TomlValue* round_value = outline.find("round")) {
    KOLVO_TRY(double round, number_of(scope, *round_value));
    if (round > 0.0) return mark::rounded_rect(0.0, 0.0, w, h, round);
  }
  return std::move(plain).value();
}

// Each step draws from where the last one ended, and the closing edge leads back to `start`, which
// therefore need not be repeated as a last step.
Result<Polygon> free_path_outline(EvalScope& scope, const TomlValue& outline) {
  KOLVO_TRY(Point start, read_path_point(scope, outline.find("start")));
  const TomlValue* path = outline.find("path");
  if (path == nullptr || !path->is_array()) return fail("an outline has a path");
  ContourBuilder builder(start);
  for (const TomlValue& element : path->as_array()) {
    KOLVO_TRY(std::optional<OutlinePathStep> step, read_path_step(scope, element));
    // A step switched off adds nothing; the next one then starts from the point before it.
    if (!step) continue;
    if (step->kind == "line") {
      KOLVO_TRY(Point to, read_path_point(scope, step->argument));
      builder = ContourBuilder::edge_to(std::move(builder), to, EdgeArc::straight());
    } else if (step->kind == "arc") {
      KOLVO_TRY(Point to, read_path_point(scope, step->argument->find("to")));
      KOLVO_TRY(Point centre, read_path_point(scope, step->argument->find("centre")));
      KOLVO_TRY(bool clockwise, optional_bool(scope, step->argument->find("clockwise")));
      builder = ContourBuilder::edge_to(std::move(builder), to, EdgeArc::arc(centre, clockwise));
    } else {
      return fail("no path step " + step->kind);
    }
  }
  // Straight unless `close` holds and gives an arc. When its condition is false, the arc's centre
  // is not evaluated at all.
  EdgeArc closing = EdgeArc::straight();
  if (const TomlValue* close = outline.find("close")) {
    bool holds = true;
    if (const TomlValue* when = close->find("when")) {
      KOLVO_TRY(holds, bool_of(scope, *when));
    }
    const TomlValue* arc = close->find("arc");
    if (holds && arc != nullptr) {
      KOLVO_TRY(Point centre, read_path_point(scope, arc->find("centre")));
      KOLVO_TRY(bool clockwise, optional_bool(scope, arc->find("clockwise")));
      closing = EdgeArc::arc(centre, clockwise);
    }
  }
  return ContourBuilder::close(std::move(builder), closing);
}

// The crest is the height of the top at x = 0, the sag how far the circle has dropped from there
// at x = ±half, and the round the radius of the shoulder fillets.
struct Crown {
  double crest = 0.0;
  double sag = 0.0;
  double round = 0.0;
};

struct MirroredSteps {
  std::vector<mark::PathVertex> records;  // lines and corners, in order
  std::optional<Crown> crown;             // the last one given
};

// For a rounded corner this is the sharp corner point, not a point on its fillet. Neighbours need
// it that way to know the direction of the edges.
Point point_of(const mark::PathVertex& vertex) {
  if (const Point* point = std::get_if<Point>(&vertex)) return *point;
  return std::get<mark::RoundedCorner>(vertex).at;
}

// Works on a copy and flips x alone; a corner keeps its radius.
mark::PathVertex mirrored(const mark::PathVertex& vertex) {
  if (const Point* point = std::get_if<Point>(&vertex)) return Point{-point->x, point->y};
  mark::RoundedCorner corner = std::get<mark::RoundedCorner>(vertex);
  corner.at.x = -corner.at.x;
  return corner;
}

// Unlike `read_path_step`, this takes the table's very first key as the kind, so the kind has to
// stand before anything else in the step.
Result<MirroredSteps> read_mirrored_steps(EvalScope& scope, const TomlValue& path) {
  MirroredSteps steps;
  for (const TomlValue& element : path.as_array()) {
    if (!element.is_table()) return fail("a step is a mapping");
    if (element.as_table().empty()) return fail("an empty step");
    const definition::TomlEntry& first = element.as_table().front();
    if (first.key == "line") {
      KOLVO_TRY(Point at, read_path_point(scope, &first.value));
      steps.records.emplace_back(at);
    } else if (first.key == "corner") {
      KOLVO_TRY(Point at, read_path_point(scope, first.value.find("at")));
      KOLVO_TRY(double radius, mark::path_argument(scope, first.value.find("round")));
      steps.records.emplace_back(mark::RoundedCorner{radius, at});
    } else if (first.key == "crown") {
      Crown crown;
      KOLVO_TRY(crown.crest, mark::path_argument(scope, first.value.find("crest")));
      KOLVO_TRY(crown.sag, mark::path_argument(scope, first.value.find("sag")));
      KOLVO_TRY(crown.round, mark::path_argument(scope, first.value.find("round")));
      // Kept apart from the records: wherever it stands in the path, the crown is drawn after the
      // last record, and a later crown replaces an earlier one.
      steps.crown = crown;
    } else {
      return fail("no path step " + first.key);
    }
  }
  return steps;
}

// The top of a mirrored outline from the side line x = R: up the side to the
// shoulder fillet, round it onto the crown circle, across the crest, and down
// the mirrored fillet to (−R, yf). The fillet of radius f sits inside the
// corner between the side and the circle, so it needs 0 < f < R (ρ ≥ R always
// holds, so the root below is then real and ρ > f).
Result<ContourBuilder> append_crown(ContourBuilder builder, double half, const Crown& crown) {
  const double r = half;
  const double c = crown.crest;
  const double s = crown.sag;
  const double f = crown.round;
  if (!(r > 0.0) || !(s > 0.0)) return fail("half and height must be > 0");
  // Radius of the circle through (0, c) and (±r, c − s). For r = 50, s = 10, c = 100 it is 2600 /
  // 20 = 130, with its centre at height −30.
  const double rho = (r * r + s * s) / (2.0 * s);
  // The fillet's centre sits at x = r − f and at distance ρ − f from the crown's centre; this is
  // the square of its height above that centre. With f = 5: 125² − 45² = 13600.
  const double root = (rho - f) * (rho - f) - (r - f) * (r - f);
  // Written as negated tests so that a NaN is refused as well.
  if (!(f > 0.0 && f < r) || !(root >= 0.0) || !(rho > f)) {
    return fail("a crown's round " + format_display(f) + " leaves no shoulder on a " + format_display(r) +
                " mm half");
  }
  const double base = c - rho;  // the crown circle's centre height
  const double yf = base + std::sqrt(root);
  // The two circles touch on the line through their centres, so stretching the fillet's centre
  // from distance ρ − f to ρ gives the touching point. In the example k = 1.04, yf ≈ 86.62 and the
  // point is about (46.8, 91.28).
  const double k = rho / (rho - f);
  const Point tangent{(r - f) * k, base + (yf - base) * k};
  builder = ContourBuilder::edge_to(std::move(builder), {r, yf}, EdgeArc::straight());
  builder = ContourBuilder::arc_to(std::move(builder), tangent, {r - f, yf});
  builder = ContourBuilder::arc_to(std::move(builder), {-tangent.x, tangent.y}, {0.0, base});
  return ContourBuilder::arc_to(std::move(builder), {-r, yf}, {-(r - f), yf});
}

// Draws the right half upwards, the crown, then the same records mirrored and in reverse. Records
// A, B give start, A, B, crown, B′, A′, mirrored start, and the closing arc returns to start.
Result<Polygon> mirrored_outline(EvalScope& scope, const TomlValue& outline) {
  KOLVO_TRY(Point start, read_path_point(scope, outline.find("start")));
  const TomlValue* path = outline.find("path");
  if (path == nullptr || !path->is_array()) return fail("an outline has a path");
  KOLVO_TRY(MirroredSteps steps, read_mirrored_steps(scope, *path));
  const TomlValue* close = outline.find("close");
  const TomlValue* arc = close != nullptr ? close->find("arc") : nullptr;
  // This form cannot do without a closing arc: a missing `close`, `arc` or `centre` fails as a
  // missing path point.
  KOLVO_TRY(Point close_centre, read_path_point(scope, arc != nullptr ? arc->find("centre") : nullptr));

  const std::vector<mark::PathVertex>& records = steps.records;
  const std::size_t n = records.size();
  // The last record sets the half width for the crown, so it must lie on the side line; without
  // records the start point does.
  const double half = n == 0 ? start.x : point_of(records[n - 1]).x;
  const double crest = steps.crown ? steps.crown->crest : 0.0;
  const Point mirrored_start{-start.x, start.y};

  ContourBuilder builder(start);
  for (std::size_t i = 0; i < n; ++i) {
    const Point before = i == 0 ? start : point_of(records[i - 1]);
    // A rounded corner needs both neighbours to place its fillet. The last record has none after
    // it, so with a crown it aims at a point on the side line, along which the crown sets out.
    const Point after = i + 1 == n ? Point{half, crest} : point_of(records[i + 1]);
    builder = mark::path_corner_step(std::move(builder), records[i], before, after);
  }
  if (steps.crown) {
    KOLVO_TRY(builder, append_crown(std::move(builder), half, *steps.crown));
  }
  // Tests before it decrements, so the unsigned index stops after 0 and the loop is skipped when
  // there are no records.
  for (std::size_t j = n; j-- > 0;) {
    // Travelling back, the neighbours swap roles: the record after j in the list now comes before
    // it.
    const Point before = j + 1 == n ? Point{-half, crest} : point_of(mirrored(records[j + 1]));
    const Point after = j == 0 ? mirrored_start : point_of(mirrored(records[j - 1]));
    builder = mark::path_corner_step(std::move(builder), mirrored(records[j]), before, after);
  }
  builder = ContourBuilder::edge_to(std::move(builder), mirrored_start, EdgeArc::straight());
  // Clockwise in each case; unlike in a free path, no `clockwise` flag is read here.
  return ContourBuilder::close(std::move(builder), EdgeArc::arc(close_centre, true));
}

}  // namespace

// Taking a pointer lets callers hand over the result of a lookup directly; an absent key becomes
// an error here.
Result<geometry::Point> read_path_point(EvalScope& scope, const TomlValue* value) {
  if (value == nullptr) return fail("a path point is missing");
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  KOLVO_TRY(std::vector<double> numbers, mark::number_list(std::move(evaluated)));
  if (numbers.size() != 2) return fail("a path point is two numbers");
  return Point{numbers[0], numbers[1]};
}

Result<std::optional<OutlinePathStep>> read_path_step(EvalScope& scope, const TomlValue& element) {
  if (!element.is_table()) return fail("a step is a mapping");
  const definition::TomlTable& table = element.as_table();
  // Looked up by name, so the condition counts wherever it stands in the table, and a step
  // switched off is dropped before its kind is sought.
  if (const TomlValue* when = element.find("when")) {
    KOLVO_TRY(bool holds, bool_of(scope, *when));
    if (!holds) return std::optional<OutlinePathStep>();
  }
  for (const definition::TomlEntry& entry : table) {
    if (entry.key == "tab" || entry.key == "when") continue;
    // The step points into `element` and owns only its kind, so the element must outlive it. {tab,
    // line} gives the kind "line"; a table with just `tab` and a true `when` ends as an empty
    // step.
    return std::optional<OutlinePathStep>(OutlinePathStep{&table, entry.key, &entry.value});
  }
  return fail("an empty step");
}

// The order decides when several keys are present. For `mirror` mere presence counts; its value is
// not read.
Result<geometry::Polygon> outline_from_steps(EvalScope& scope, const TomlValue& outline) {
  if (const TomlValue* size = outline.find("rectangle")) return rectangle_outline(scope, outline, *size);
  if (const TomlValue* rounded = outline.find("rounded")) return mark::rounded_hole(scope, *rounded);
  if (outline.find("mirror") != nullptr) return mirrored_outline(scope, outline);
  return free_path_outline(scope, outline);
}

}  // namespace kolvo::product
