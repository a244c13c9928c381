// The bottom plate a `captured_bottom` joint holds in the walls: the walls'
// inside, L along x by W along y from (0, 0), with tongues into the walls:
// rounded tabs (tabbed) or one tongue per edge stopping short of the corners
// (rabbeted). Millimetres, y up; outlines run counter-clockwise.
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

// Tabs are (position along the edge from `start`, height along `normal`).
struct TabRow {
  std::vector<std::pair<double, double>> tabs;
  geometry::Point start;
  geometry::Point end;
  geometry::Point normal;  // outward, unit
};

// "{joint}.tabs_{side}", each less t. Fails with "expected a list of numbers, got {}",
// "expected a number, got {}" or the scope's errors.
Result<std::vector<double>> tab_positions(std::string_view joint, double t, definition::EvalScope& scope, int side);

// Counter-clockwise from (0, 0): bottom and top take xs, right and left ys,
// tabs h high. Each row measures from its own start, so the top's tabs land at
// L − position and the left's at W − position.
std::array<TabRow, 4> part_tab_rows(double length, double width, const std::vector<double>& xs,
                                    const std::vector<double>& ys, double h);

// Each row's start, then per tab four corners, w wide, centred, the outer two
// rounded by r. Positions are not checked against the row or each other.
// Fails with the rounded polygon's errors.
Result<geometry::Polygon> rounded_outline(std::span<const TabRow> rows, double w, double r);

// The twenty-vertex tongue outline from the scope's t, walls.inside_length,
// walls.inside_width, fit.joint and tool (corner relief f = fit.joint + tool/2,
// tongue g = t/2 − fit.joint). A zero-length edge fails with the contour's sentence.
Result<part::PartGeometry> rabbet_bottom_plate(definition::EvalScope& scope, std::string_view part);

// Tabs from "{joint}.tabs_0" and "_1", the stock's thickness less its tab
// recess high, "{joint}.tab_width" wide, rounded by the joint's `tab_round`.
Result<geometry::Polygon> captured_bottom_outline(definition::EvalScope& scope, std::string_view joint_name,
                                                  const definition::SpecTable* joint, double t, double inside_length,
                                                  double inside_width);

}  // namespace kolvo::product
