/*
 * Evaluates the walls section of a product into counts, lengths and part names. `walls_value`
 * answers the names both plans share first, then hands a rect plan to `rect_wall_value` and
 * otherwise builds a `WallRing` for the polygon formulas. The `EvalScope` members read single
 * pieces of the section, and each stops at the first failure, so the order of the reads decides
 * which error a user sees.
 */
#include "definition/expr/walls.h"

#include <cmath>

#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::definition {

namespace {

Error no_walls() { return Error("the product has no walls"); }

// Any other plan name is treated as a regular polygon.
bool is_rect(const Walls& walls) { return walls.plan.name == "rect"; }

}  // namespace

// Apothem 100 with n = 6 gives 200 × tan(30°) = 115.47; apothem 50 with n = 4 gives 100.
double ring_side(double apothem, std::uint32_t n) { return 2.0 * apothem * std::tan(kPi / n); }

double ring_reach(const WallRing& ring) {
  const double n = ring.sides;
  // At four sides both terms below are 1. With more sides the sine is larger: a hexagon of 6 mm
  // board gives 6 × 0.866 = 5.196. With three sides the tangent term wins: 6 × 1.732 = 10.39.
  const double interior = (n - 2.0) * kPi / n;
  // fmax ignores a NaN operand: a NaN on one side gives the other.
  return ring.cut.material_thickness * std::fmax(std::sin(interior), 1.0 / std::tan(interior / 2.0));
}

// A rect plan answers 4 without reading its table; a regular one must give `sides`.
Result<std::uint32_t> EvalScope::wall_count() {
  if (!definition_->walls) return fail(no_walls());
  const Walls& walls = *definition_->walls;
  if (is_rect(walls)) return 4u;
  KOLVO_TRY(double sides, spec_table_require_number(*this, walls.plan, "sides"));
  return whole_number_in_range(sides);
}

// Reads sides, apothem, height and finger count in that order, so a bad sides entry is reported
// before a bad height. All of them must succeed before `create` is reached, which can still refuse
// the combination.
Result<WallRing> EvalScope::wall_ring() {
  if (!definition_->walls) return fail(no_walls());
  const Walls& walls = *definition_->walls;
  KOLVO_TRY(std::uint32_t n, wall_count());
  KOLVO_TRY(double apothem, spec_table_require_number(*this, walls.plan, "apothem"));
  KOLVO_TRY(ExprValue height, eval_scalar(*this, walls.height));
  if (!height.is_num()) return fail(expected_number(height));
  KOLVO_TRY(double count, spec_table_require_number(*this, walls.corner, "count"));
  KOLVO_TRY(std::uint32_t fingers, whole_number_in_range(count));
  return WallRing::create(n, apothem, height.as_num(), cut_params_, fingers);
}

Result<std::vector<std::string>> EvalScope::wall_sides() {
  if (!definition_->walls) return fail(no_walls());
  const Walls& walls = *definition_->walls;
  KOLVO_TRY(std::uint32_t n, wall_count());
  // One slot per side, left empty where no entry names a part.
  std::vector<std::string> parts(n);
  for (const WallSide& side : walls.sides) {
    KOLVO_TRY(bool made, eval_condition(*this, side.when));
    // A skipped entry never has its `at` evaluated, so an error in there stays silent while the
    // condition is false.
    if (!made) continue;
    std::vector<std::uint32_t> indices;
    // No `at` means every side. Entries are applied in order and later ones overwrite earlier
    // ones: "wall" everywhere followed by "door" at 0 gives door, wall, wall, wall on four sides.
    if (!side.at) {
      for (std::uint32_t i = 0; i < n; ++i) indices.push_back(i);
    } else {
      for (const Scalar& at : *side.at) {
        KOLVO_TRY(ExprValue index, eval_scalar(*this, at));
        if (!index.is_num()) return fail(expected_number(index));
        KOLVO_TRY(std::uint32_t i, whole_number_in_range(index.as_num()));
        indices.push_back(i);
      }
    }
    for (std::uint32_t i : indices) {
      // Guards the write below. Sides count from 0, so side 4 of a ring of 4 is already out of
      // range.
      if (i >= n) return fail("side " + std::to_string(i) + " of a ring of " + std::to_string(n));
      parts[i] = side.part;
    }
  }
  return parts;
}

// The first side that carries the part decides: odd sides read `width`, even ones `length`. Using
// `walls` without a check is fine here because `wall_sides` has already failed if there are none.
Result<double> EvalScope::wall_side_length(std::string_view part) {
  KOLVO_TRY(std::vector<std::string> sides, wall_sides());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (sides[i] == part) {
      return spec_table_require_number(*this, definition_->walls->plan, i % 2 == 1 ? "width" : "length");
    }
  }
  return fail(std::string(part) + " is not a wall");
}

Result<ExprValue> walls_value(EvalScope& scope, std::string_view x) {
  if (!scope.definition().walls) return fail(no_walls());
  const Walls& walls = *scope.definition().walls;
  if (x == "sides") {
    KOLVO_TRY(std::uint32_t n, scope.wall_count());
    return ExprValue::num(n);
  }
  // Returned as evaluated, without the whole number step that `wall_ring` applies.
  if (x == "finger_count") {
    KOLVO_TRY(double count, spec_table_require_number(scope, walls.corner, "count"));
    return ExprValue::num(count);
  }
  if (x == "height") return eval_scalar(scope, walls.height);
  if (is_rect(walls)) return rect_wall_value(scope, walls.plan, x);

  // From here on every name needs the complete ring, so a bad finger count also fails
  // `walls.side`, and an unknown name is reported only once the ring is built.
  KOLVO_TRY(WallRing ring, scope.wall_ring());
  KOLVO_TRY(double a, spec_table_require_number(scope, walls.plan, "apothem"));
  (void)a;  // read for its error; the formulas use the ring's apothem, the same value
  const double n = ring.sides;
  if (x == "side") return ExprValue::num(ring_side(ring.apothem, ring.sides));
  if (x == "middle") return ExprValue::num(ring_side(ring.apothem, ring.sides) * 0.5);
  if (x == "apothem") return ExprValue::num(ring.apothem);
  if (x == "interior_angle") return ExprValue::num((n - 2.0) * kPi / n);
  if (x == "reach") return ExprValue::num(ring_reach(ring));
  if (x == "inner") {
    // The thickness comes from the scope's `t`; apothem 100 with t = 6 gives 94.
    KOLVO_TRY(double t, scope.number("t"));
    return ExprValue::num(ring.apothem - t);
  }
  if (x == "panel_width") return ExprValue::num(ring_panel_width(ring));
  return fail("regular walls gives no " + std::string(x));
}

Result<ExprValue> rect_wall_value(EvalScope& scope, const SpecTable& plan, std::string_view x) {
  KOLVO_TRY(double t, scope.number("t"));
  if (x == "inside_length") {
    KOLVO_TRY(double length, spec_table_require_number(scope, plan, "length"));
    // One board thickness comes off at each end: length 200 with t = 3 leaves 194.
    return ExprValue::num(length - 2.0 * t);
  }
  if (x == "inside_width") {
    KOLVO_TRY(double width, spec_table_require_number(scope, plan, "width"));
    return ExprValue::num(width - 2.0 * t);
  }
  return fail("rect walls gives no " + std::string(x));
}

// Takes the reach off once for the whole side: 115.4701 - 5.1962 = 110.2739 for a hexagon of
// apothem 100 in 6 mm board.
double ring_panel_width(const WallRing& ring) { return ring_side(ring.apothem, ring.sides) - ring_reach(ring); }

Result<RingFrame> ring_frame(EvalScope& scope, std::optional<std::string_view> name, double width) {
  // Goes through the scope's names, so a rect plan works too and gives a step of π/2; six sides
  // give π/3.
  KOLVO_TRY(double n, scope.number("walls.sides"));
  RingFrame frame;
  // Without a name, `flats` and `side` keep their zeros and no plate is looked up.
  if (name) {
    KOLVO_TRY(frame.flats, scope.number(std::string(*name) + ".flats"));
    KOLVO_TRY(frame.side, scope.number(std::string(*name) + ".side"));
  }
  KOLVO_TRY(frame.web, scope.number("web"));
  frame.step = 2.0 * kPi / n;
  frame.width = width;
  return frame;
}

}  // namespace kolvo::definition
