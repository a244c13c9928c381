/*
 * Builds the outline of a bottom plate held by its walls, in one of two forms. The tabbed form
 * reads tab positions for two sides, repeats them on the opposite sides as four rows, and turns
 * the rows into one list of points with a radius for each. The rabbeted form needs no tabs and
 * writes its vertices directly from stock thickness, joint slack and tool size. Both keep the
 * walls' inside corner at (0, 0), with tongues or tabs reaching past that rectangle.
 */
#include "product/builders/elements/captured_bottom.h"

#include <cmath>
#include <string>

#include "base/float_text.h"
#include "mark/mark_readers.h"
#include "mark/shapes.h"
#include "definition/expr/definition_values.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::PartGeometry;

Result<std::vector<double>> tab_positions(std::string_view joint, double t, definition::EvalScope& scope, int side) {
  KOLVO_TRY(definition::ExprValue value, scope.resolve(std::string(joint) + ".tabs_" + std::to_string(side)));
  KOLVO_TRY(std::vector<double> positions, mark::number_list(std::move(value)));
  // The plate's frame starts one thickness further in than the listed positions: with t = 3, a tab
  // at 30 lands at 27.
  for (double& p : positions) p -= t;
  return positions;
}

std::array<TabRow, 4> part_tab_rows(double length, double width, const std::vector<double>& xs,
                                    const std::vector<double>& ys, double h) {
  auto with_height = [h](const std::vector<double>& positions) {
    std::vector<std::pair<double, double>> tabs;
    tabs.reserve(positions.size());
    for (double p : positions) tabs.emplace_back(p, h);
    return tabs;
  };
  // Each row starts where the one before it ends, so the outline can push starts alone and still
  // close. The top and left rows run backwards, which is what keeps the walk counter-clockwise.
  return {TabRow{with_height(xs), {0, 0}, {length, 0}, {0, -1}},
          TabRow{with_height(ys), {length, 0}, {length, width}, {1, 0}},
          TabRow{with_height(xs), {length, width}, {0, width}, {0, 1}},
          TabRow{with_height(ys), {0, width}, {0, 0}, {-1, 0}}};
}

Result<Polygon> rounded_outline(std::span<const TabRow> rows, double w, double r) {
  std::vector<Point> points;
  std::vector<double> radii;
  for (const TabRow& row : rows) {
    const double dx = row.end.x - row.start.x;
    const double dy = row.end.y - row.start.y;
    const double span = std::hypot(dx, dy);
    // A row of no length gets a zero direction rather than a division by zero.
    const Point along = span > 0.0 ? Point{dx / span, dy / span} : Point{0.0, 0.0};
    auto at = [&](double s, double out) {
      return Point{row.start.x + along.x * s + row.normal.x * out, row.start.y + along.y * s + row.normal.y * out};
    };
    points.push_back(row.start);
    radii.push_back(0.0);
    for (const auto& [position, height] : row.tabs) {
      // On the bottom row, a tab at 27 that is 10 wide and 2.8 high gives (22, 0), (22, −2.8),
      // (32, −2.8), (32, 0).
      points.insert(points.end(), {at(position - w / 2, 0), at(position - w / 2, height), at(position + w / 2, height),
                                   at(position + w / 2, 0)});
      // Radii pair with points by index, so both lists must grow by the same number here. The
      // roots stay sharp and the tips take r.
      radii.insert(radii.end(), {0.0, r, r, 0.0});
    }
  }
  return mark::rounded_polygon(points, radii);
}

Result<PartGeometry> rabbet_bottom_plate(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double l, scope.number("walls.inside_length"));
  KOLVO_TRY(double w, scope.number("walls.inside_width"));
  KOLVO_TRY(double j, scope.number("fit.joint"));
  KOLVO_TRY(double tool, scope.number("tool"));
  const double f = j + tool / 2.0;
  const double g = t / 2.0 - j;
  // The tongue reaching into the walls' rabbets is half the stock less the
  // joint's slack: stock of no more than twice the slack leaves none, and the
  // plate would not be held.
  if (!(g > 1e-9)) {
    return fail("A bottom in " + format_display(t) + " mm stock with a " + format_display(j) +
                " mm joint slack has no tongue to sit in its rabbet: use stock thicker than " + format_display(2 * j) +
                " mm or a closer joint fit.");
  }
  // Each corner is stepped back by f on both edges, so neighbouring tongues never meet. With l =
  // 100, f = 0.2 and g = 1.9, the bottom tongue runs from x = 0.2 to 99.8 at y = −1.9, and the
  // right one begins at (101.9, 0.2).
  const Point outline[] = {{f, -g},    {l - f, -g},    {l - f, 0}, {l, 0},     {l, f},
                           {l + g, f}, {l + g, w - f}, {l, w - f}, {l, w},     {l - f, w},
                           {l - f, w + g}, {f, w + g}, {f, w},     {0, w},     {0, w - f},
                           {-g, w - f},    {-g, f},    {0, f},     {0, 0},     {f, 0}};
  ContourBuilder builder(outline[0]);
  // The builder already stands on the first vertex; closing adds the last edge, from (f, 0) down
  // to (f, −g).
  for (std::size_t i = 1; i < std::size(outline); ++i) {
    builder = ContourBuilder::edge_to(std::move(builder), outline[i], EdgeArc::straight());
  }
  KOLVO_TRY(Polygon polygon, ContourBuilder::close(std::move(builder)));
  return PartGeometry(std::string(part), std::move(polygon), t);
}

Result<Polygon> captured_bottom_outline(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable* joint,
                                        double t, double inside_length, double inside_width) {
  if (joint == nullptr) return fail("the product has no joint " + std::string(joint_name));
  KOLVO_TRY(std::vector<double> xs, tab_positions(joint_name, t, scope, 0));
  KOLVO_TRY(std::vector<double> ys, tab_positions(joint_name, t, scope, 1));
  const definition::CutParams& cut = scope.cut_params();
  // Tabs stop short of the full stock by the recess: 3 mm stock with a 0.2 recess gives tabs 2.8
  // high.
  const std::array<TabRow, 4> rows =
      part_tab_rows(inside_length, inside_width, xs, ys, cut.material_thickness - cut.tab_recess);
  // The width is looked up by name in the scope, while the rounding is read from the joint's own
  // table, so both the name and the table must describe the same joint.
  KOLVO_TRY(double tab_width, scope.number(std::string(joint_name) + ".tab_width"));
  KOLVO_TRY(double tab_round, definition::spec_table_require_number(scope, *joint, "tab_round"));
  return rounded_outline(rows, tab_width, tab_round);
}

}  // namespace kolvo::product
