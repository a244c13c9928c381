/*
 * Builds closed outlines and path corners by passing a ContourBuilder by value from edge to edge,
 * each step moving it in and returning the extended one. path_argument evaluates a definition
 * value to a number and fails on any other kind instead of converting it.
 */
#include "mark/outline_steps.h"

#include <cmath>
#include <utility>

#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"

namespace kolvo::mark {

using geometry::EdgeArc;
using geometry::Point;
using part::ContourBuilder;

Result<geometry::Polygon> house_outline(double w, double h, double g) {
  ContourBuilder builder(Point{0.0, 0.0});
  // With w 4, h 5 and g 2 the corners are (0, 0), (4, 0), (4, 3), (2, 5) and (0, 3).
  for (Point p : {Point{w, 0.0}, Point{w, h - g}, Point{w / 2.0, h}, Point{0.0, h - g}}) {
    builder = ContourBuilder::edge_to(std::move(builder), p, EdgeArc::straight());
  }
  return ContourBuilder::close(std::move(builder));
}

Result<double> path_argument(definition::EvalScope& scope, const definition::TomlValue* value) {
  if (value == nullptr) return fail("a path argument is missing");
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, *value));
  if (!evaluated.is_num()) return fail(definition::expected_number(evaluated));
  return evaluated.as_num();
}

ContourBuilder path_corner_step(ContourBuilder builder, const PathVertex& vertex, Point before, Point after) {
  if (const Point* point = std::get_if<Point>(&vertex)) {
    return ContourBuilder::edge_to(std::move(builder), *point, EdgeArc::straight());
  }
  const auto& corner = std::get<RoundedCorner>(vertex);
  const Point c = corner.at;
  const double in_length = std::hypot(c.x - before.x, c.y - before.y);
  const double out_length = std::hypot(after.x - c.x, after.y - c.y);
  // Both lengths are divisors below; the negated tests also catch NaN.
  if (!(in_length >= 1e-9) || !(out_length >= 1e-9)) {
    return ContourBuilder::fail_with(std::move(builder), "a rounded corner at " + part::point_text(c) +
                                                             " has a neighbour at the same point");
  }
  const Point u1{(c.x - before.x) / in_length, (c.y - before.y) / in_length};
  const Point u2{(after.x - c.x) / out_length, (after.y - c.y) / out_length};
  const double r = corner.radius;
  const Point t1{c.x - r * u1.x, c.y - r * u1.y};
  const Point t2{c.x + r * u2.x, c.y + r * u2.y};
  builder = ContourBuilder::edge_to(std::move(builder), t1, EdgeArc::straight());
  // For a right angle from (0, 0) by (10, 0) to (10, 10) with radius 2, the straight edge ends at
  // (8, 0) and the arc runs to (10, 2) about (8, 2).
  return ContourBuilder::arc_to(std::move(builder), t2, {t1.x + r * u2.x, t1.y + r * u2.y});
}

}  // namespace kolvo::mark
