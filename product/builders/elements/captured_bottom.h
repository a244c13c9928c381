// The bottom plate of a box held in its walls (a `captured_bottom` joint):
// the rectangle of the walls' inside, L along x by W along y from (0, 0), with
// tongues reaching into the walls. Tabbed: rectangular tabs at the positions
// the product works out, their outer corners rounded. Rabbeted: one tongue
// along each edge, stopping short of the corners. Millimetres, y up; every
// outline runs counter-clockwise.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// One edge of the rectangle with its tabs, each (position along the edge from
// `start`, height out of the edge along `normal`).
struct TabRow {
  std::vector<std::pair<double, double>> tabs;
  geometry::Point start;
  geometry::Point end;
  geometry::Point normal;  // outward, unit
};

// The scope's list "{joint}.tabs_{side}", each number less t: "expected a list
// of numbers, got {}" or "expected a number, got {}"; the scope's errors
// unchanged.
Result<std::vector<double>> tab_positions(std::string_view joint, double t, definition::EvalScope& scope, int side);

// The four rows counter-clockwise from (0, 0): bottom and top take the x list,
// right and left the y list, every tab h high. Each row measures from its own
// start, so the top's tabs land at L − position and the left's at W − position.
std::array<TabRow, 4> part_tab_rows(double length, double width, const std::vector<double>& xs,
                                    const std::vector<double>& ys, double h);

// Each row's start, then per tab its four corners, w wide and centred on its
// position; the two outer corners rounded by r. Positions are not checked
// against the row or each other. Fails with the rounded polygon's errors.
Result<geometry::Polygon> rounded_outline(std::span<const TabRow> rows, double w, double r);

// The rabbeted bottom of the part: the twenty-vertex tongue outline from the
// scope's t, walls.inside_length, walls.inside_width, fit.joint and tool
// (corner relief f = fit.joint + tool/2, tongue g = t/2 − fit.joint). A tongue
// or relief that leaves a zero-length edge fails with the contour's sentence.
Result<part::PartGeometry> rabbet_bottom_plate(definition::EvalScope& scope, std::string_view part);

// The tabbed outline of the bottom that `joint` (named `joint_name`) holds:
// tabs from "{joint}.tabs_0" and "_1", the stock's thickness less its tab
// recess high, "{joint}.tab_width" wide, rounded by the joint's `tab_round`.
Result<geometry::Polygon> captured_bottom_outline(definition::EvalScope& scope, std::string_view joint_name,
                                                  const definition::SpecTable* joint, double t, double inside_length,
                                                  double inside_width);

}  // namespace kolvo::product
