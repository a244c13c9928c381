/*
 * Builds the upright strips under the shelf's top and the flat straps below them, as outlines with
 * tabs, notches, hooks and slots. Side rails and straps start as rectangles whose edges are worked
 * one at a time; supports, cross bars and diagonals collect their tabs and notches first and get
 * an outline in one go. Mating parts fit because both sides take their positions from the same
 * functions, so a row or bar position has to change at its source. The layout and supports passed
 * to a builder must therefore describe the same shelf.
 */
#include "product/builders/kinds/rack_shelf_rails.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include "base/float_text.h"
#include "product/builders/joinery/stacking_edge.h"
#include "product/builders/joinery/twist_lock/grow.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_shelf_faces.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

namespace {

// Tabs stop short of the mating plate's full thickness by the recess: with t = 6 and a recess of
// 0.2 they are 5.8 high.
double tab_height(const RackShelfLayout& layout) { return layout.t - layout.cut.tab_recess; }

Result<Polygon> rect(double w, double h) {
  auto made = Polygon::rect(0, 0, w, h);
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

// Half-lap notches `rail_h` / 2 deep, one per centre.
Result<std::vector<StackingNotch>> laps(const RackShelfLayout& layout, std::vector<double> centres, double width) {
  // The negative height makes these notches where a positive one makes tabs. Half the rail height
  // on each of two crossing strips lets them sit level: at rail_h = 60 each gives up 30.
  return edge_features_at(PositionRow{std::move(centres), width}, -layout.rail_h / 2);
}

std::vector<StackingNotch> joined(std::vector<StackingNotch> a, const std::vector<StackingNotch>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

Result<Polygon> grow_rail_hooks(const RackShelfLayout& layout, const Polygon& outline) {
  KOLVO_TRY(std::vector<double> heights, rail_hook_positions(layout));
  // Each hook is grown on edge 1 of the outline as it stands by then. Working downwards leaves the
  // stretch below a new hook as edge 1, still measured from the bottom; going upwards, the
  // remaining heights would refer to a shortened edge.
  std::stable_sort(heights.begin(), heights.end(), [](double a, double b) { return std::strong_order(a, b) > 0; });
  KOLVO_TRY(HookProfile profile, rack_shelf_hook_profile(layout));
  Polygon grown = outline;
  for (double p : heights) {
    KOLVO_TRY(grown, grow_twist_lock(grown, 1, p, false, profile));
  }
  return grown;
}

Result<Segment> rack_shelf_strap_line(const RackShelfLayout& layout) {
  KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
  // In the strap's own coordinates, so over_l is not added as it is for the top.
  const double x = rails.front() - (rack::standard(layout.face.ten_inch).ear_w() + 1);
  return Segment{Point{x, 0}, Point{x, layout.length}};
}

Result<PartGeometry> rack_shelf_side_rail(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name) {
  const double h = tab_height(layout);
  KOLVO_TRY(Polygon outline, rect(layout.length, layout.rail_h));
  KOLVO_TRY(PositionRow end_row, rail_end_tabs(layout));
  KOLVO_TRY(PositionRow even_row, even_tab_row(layout.length));
  // Edges are worked from the highest number down (3, 2, 1 for the hooks, then 0), because new
  // corners on an edge renumber those after it. Cutting the bottom tabs before the hooks would
  // leave edge 1 somewhere along the bottom instead of at the rear end.
  KOLVO_TRY(outline, build_tab_row(end_row, outline, 3, true, h));
  KOLVO_TRY(outline, build_tab_row(even_row, outline, 2, true, h));
  KOLVO_TRY(outline, grow_rail_hooks(layout, outline));
  KOLVO_TRY(outline, build_tab_row(even_row, outline, 0, false, h));
  PartGeometry part(std::move(name), std::move(outline), layout.t);
  for (std::uint32_t k = 0; k < 4; ++k) {
    const double x = rack_shelf_bar_y(supports, k);
    // end_row is the row the cross bars' end tabs use, measured up from the same bottom edge, so
    // tabs and slots line up.
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, end_row, Segment{Point{x, 0}, Point{x, layout.rail_h}}));
  }
  return part;
}

Result<PartGeometry> rack_shelf_support(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                        std::string name) {
  const double h = tab_height(layout);
  PanelEdges edges;
  KOLVO_TRY(std::vector<StackingNotch> tabs, edge_features_at(shelf_positions_clear_of_bars(supports), h));
  std::vector<double> bars;
  for (std::uint32_t k = 0; k < 4; ++k) bars.push_back(rack_shelf_bar_y(supports, k));
  KOLVO_TRY(std::vector<StackingNotch> notches, laps(layout, bars, layout.t + layout.joint_allowance));
  // Supports are notched from above and cross bars from below, so the bars drop onto the supports.
  // The tabs share this edge and already keep clear of the bars.
  edges.top = joined(std::move(tabs), notches);
  KOLVO_TRY(PositionRow end_row, rail_end_tabs(layout));
  KOLVO_TRY(edges.left_end, end_features_at(end_row, h));
  KOLVO_TRY(Polygon outline, stacking_edge_profile(layout.length, layout.rail_h, layout.t, edges));
  // The bottom and rear end were left plain, so edge 1 is still the whole rear end here.
  KOLVO_TRY(outline, grow_rail_hooks(layout, outline));
  return PartGeometry(std::move(name), std::move(outline), layout.t);
}

Result<PartGeometry> rack_shelf_strap(const RackShelfLayout& layout, std::string name) {
  const double length = layout.length;
  // Checked ahead of the polygon so that a zero, negative or NaN length gets this message.
  if (!(length > 0)) return fail("height must be > 0, got " + format_display(length));
  auto strip = Polygon::create({{0, 0}, {40, 0}, {40, length}, {0, length}});
  if (!strip) return fail(strip.error().to_error());
  const double h = tab_height(layout);
  const PositionRow row = strap_row(layout);
  KOLVO_TRY(Polygon outline, build_tab_row(row, *strip, 2, true, h));
  KOLVO_TRY(outline, build_tab_row(row, outline, 0, false, h));
  PartGeometry part(std::move(name), std::move(outline), layout.t);
  KOLVO_TRY(Segment line, rack_shelf_strap_line(layout));
  // The same row as the side rail's bottom tabs, which go into these slots.
  KOLVO_TRY(PositionRow even_row, even_tab_row(length));
  return cut_shelf_slots(std::move(part), layout, even_row, line);
}

Result<PartGeometry> rack_shelf_cross_bar(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name) {
  const double t = layout.t;
  const double h = tab_height(layout);
  const std::vector<double>& lines = supports.lines;
  PanelEdges edges;
  std::vector<double> centres;
  // Skips the first and last lines, which are the side rails; without supports no lap is cut. With
  // lines at 20, 170 and 320 and t = 6 the bar is 294 long and its lap sits at 147, the middle.
  for (std::size_t j = 1; j + 1 < lines.size(); ++j) centres.push_back((lines[j] - lines[0]) - t / 2);
  KOLVO_TRY(edges.bottom, laps(layout, centres, t + layout.joint_allowance));
  KOLVO_TRY(edges.top, edge_features_at(shelf_positions_clear_of_supports(supports), h));
  KOLVO_TRY(PositionRow end_row, rail_end_tabs(layout));
  KOLVO_TRY(edges.left_end, end_features_at(end_row, h));
  edges.right_end = edges.left_end;
  KOLVO_TRY(Polygon outline, stacking_edge_profile(lines.back() - lines.front() - t, layout.rail_h, t, edges));
  return PartGeometry(std::move(name), std::move(outline), t);
}

Result<PartGeometry> rack_shelf_diagonal(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                         std::string name, bool from_below) {
  const DiagonalSpan d = rack_shelf_diagonal_span(supports);
  KOLVO_TRY(std::vector<StackingNotch> notch, laps(layout, {d.span / 2}, d.lap_width));
  const double k = supports.keep_out;
  // Blocking the lap's reach matters most for the counter-diagonal, whose notch shares the top
  // edge with the tabs. For a span of 200, k = 10 and a reach of 9, the tabs stand at 20, 81, 119
  // and 180.
  const PositionRow row{
      positions_between_blocks(k, d.span - k, {{d.span / 2 - d.lap_reach, d.span / 2 + d.lap_reach}}), 20.0};
  KOLVO_TRY(std::vector<StackingNotch> tabs, edge_features_at(row, tab_height(layout)));
  PanelEdges edges;
  if (from_below) {
    edges.bottom = std::move(notch);
    edges.top = std::move(tabs);
  } else {
    edges.top = joined(std::move(tabs), notch);
  }
  KOLVO_TRY(Polygon outline, stacking_edge_profile(d.span, layout.rail_h, layout.t, edges));
  return PartGeometry(std::move(name), std::move(outline), layout.t);
}

}  // namespace kolvo::product
