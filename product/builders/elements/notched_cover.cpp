/*
 * Builds the cover as a counter-clockwise list of corner points with a radius each, has it turned
 * into a rounded polygon, then cuts the lift dips into that polygon. The two short ends are marked
 * before cutting, and each dip adds marks for its own sides. `cut_lift_dip` finds its edge by
 * position, so the second dip can be cut from the outline the first one returned. `lift_dips_spec`
 * reads the count and depth separately; nothing here passes them on to `notched_cover`. The first
 * failing step ends the build.
 */
#include "product/builders/elements/notched_cover.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "mark/shapes.h"
#include "product/builders/elements/u_notch.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"
#include "part/polygon_parts.h"

namespace kolvo::product {
namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;
using part::polygon_from_parts;

// Slack for matching coordinates that come from sums such as l − x and need not compare exactly
// equal.
constexpr double kOnLine = 1e-9;

// Takes the same depth, edge ends and centre as the matching cut, so that the marks lie on the
// sides of that dip.
Result<std::vector<EdgeMark>> dip_sides(double depth, Point from, Point to, Point centre) {
  KOLVO_TRY(std::vector<LineEntry> sides, u_notch_side_lines(depth, from, to, centre));
  std::vector<EdgeMark> marks;
  for (const LineEntry& side : sides) marks.push_back(EdgeMark{side.start, side.end, false, false});
  return marks;
}

}  // namespace

Result<std::optional<LiftDips>> lift_dips_spec(definition::EvalScope& scope, std::string_view part) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return std::optional<LiftDips>();
  const auto entry = std::find_if(def->features.begin(), def->features.end(),
                                  [](const definition::SpecTable& feature) { return feature.name == "lift_dips"; });
  if (entry == def->features.end()) return std::optional<LiftDips>();
  // Tested before the numbers are read, so a feature switched off needs neither a count nor a
  // depth.
  KOLVO_TRY(bool holds, definition::eval_condition(scope, entry->when));
  if (!holds) return std::optional<LiftDips>();
  // Part "lid" with a feature without id gives "lid.lift_dips.count"; with id "grip" it is
  // "lid.grip.count".
  const std::string name = std::string(part) + "." + entry->id.value_or("lift_dips") + ".count";
  KOLVO_TRY(double count, scope.number(name));
  LiftDips dips;
  KOLVO_TRY(dips.count, definition::whole_number_in_range(count));
  KOLVO_TRY(dips.depth, definition::spec_table_require_number(scope, *entry, "depth"));
  return std::optional<LiftDips>(dips);
}

Result<PartGeometry> notched_cover(const CoverSize& size, const CoverTabs& tabs, double margin, std::uint32_t dips,
                                   double depth) {
  const double l = size.length;
  const double w = size.width;
  const double t = size.thickness;
  const double x = margin;
  const double e = tabs.inset;
  const double tab = tabs.width;
  // The tabs start at the inset, or at the margin if that is larger. With e = 10 and x = 0.5, u is
  // 10 and the body corners are points of their own; with e = 0 and x = 0.5, u is 0.5 and the
  // tab's foot is already the corner, so adding it again would double the point.
  const double u = std::max(e, x);
  const double f = std::min(tabs.round, t / 2.0);
  const bool corners = x < e;
  std::vector<Point> points;
  std::vector<double> radii;
  auto add = [&](Point p, double radius) {
    points.push_back(p);
    radii.push_back(radius);
  };
  // Order matters: along y = x to the right, up the right end, back along y = w − x, and the
  // closing edge runs down the left end. That makes 20 points with body corners, 16 without.
  if (corners) add({x, x}, 0);
  add({u, x}, 0), add({u, -t}, f), add({u + tab, -t}, f), add({u + tab, x}, 0);
  add({l - u - tab, x}, 0), add({l - u - tab, -t}, f), add({l - u, -t}, f), add({l - u, x}, 0);
  if (corners) add({l - x, x}, 0), add({l - x, w - x}, 0);
  add({l - u, w - x}, 0), add({l - u, w + t}, f), add({l - u - tab, w + t}, f), add({l - u - tab, w - x}, 0);
  add({u + tab, w - x}, 0), add({u + tab, w + t}, f), add({u, w + t}, f), add({u, w - x}, 0);
  if (corners) add({x, w - x}, 0);
  KOLVO_TRY(Polygon outline, mark::rounded_polygon(points, radii));

  const Point left_top{x, w - x}, left_bottom{x, x};
  const Point right_bottom{l - x, x}, right_top{l - x, w - x};
  // Both marks keep the full length of their end, also when a dip is cut into it below.
  std::vector<EdgeMark> marks{{left_top, left_bottom, true, false}, {right_bottom, right_top, true, false}};
  if (dips >= 1) {
    KOLVO_TRY(outline, cut_lift_dip(outline, depth, x, w / 2.0));
    KOLVO_TRY(std::vector<EdgeMark> sides, dip_sides(depth, left_top, left_bottom, {x, w / 2.0}));
    marks.insert(marks.end(), sides.begin(), sides.end());
  }
  if (dips >= 2) {
    KOLVO_TRY(outline, cut_lift_dip(outline, depth, l - x, w / 2.0));
    KOLVO_TRY(std::vector<EdgeMark> sides, dip_sides(depth, right_bottom, right_top, {l - x, w / 2.0}));
    marks.insert(marks.end(), sides.begin(), sides.end());
  }
  PartGeometry cover("cover", std::move(outline), t);
  cover.edge_marks = std::move(marks);
  return cover;
}

Result<Polygon> cut_lift_dip(const Polygon& polygon, double depth, double x, double c) {
  const std::vector<Point>& v = polygon.vertices();
  const std::size_t n = v.size();
  const bool arcs = polygon.has_arcs();
  // Edge i leaves vertex i. The arc list is read only when the polygon has arcs.
  auto straight = [&](std::size_t i) { return !arcs || polygon.edge_arcs()[i].kind != geometry::EdgeArcKind::Arc; };
  std::size_t found = n;
  for (std::size_t i = 0; i < n && found == n; ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % n];
    const bool on_line = std::abs(a.x - x) <= kOnLine && std::abs(b.x - x) <= kOnLine;
    // Strict on both sides and in either direction: an edge that merely ends at y = c does not
    // count.
    const bool spans = (a.y < c && c < b.y) || (b.y < c && c < a.y);
    if (straight(i) && on_line && spans) found = i;
  }
  if (found == n) return fail("the cover has no short edge on x = " + format_display(x));
  const Point a = v[found];
  const Point b = v[(found + 1) % n];
  KOLVO_TRY(auto dip, u_notch_points(depth, a, b, {x, c}));
  const auto& [p1, p2, q1, q2, centre] = dip;
  // Straight sides exist only beyond a depth of 10: depth 12 leaves 2 on each side, depth 8 none.
  // Without them the arc starts on the edge itself, and the extra points would add edges of no
  // length.
  const bool sides = depth - std::min(depth, 10.0) > 1e-9;

  std::vector<Point> vertices;
  std::vector<EdgeArc> edges;
  // Vertices and edges grow in step, each edge leaving the vertex at its index. A plain rectangle
  // becomes 8 vertices with straight sides, 6 without.
  for (std::size_t i = 0; i < n; ++i) {
    vertices.push_back(v[i]);
    edges.push_back(arcs ? polygon.edge_arcs()[i] : EdgeArc::straight());
    if (i != found) continue;
    edges.back() = EdgeArc::straight();
    if (sides) vertices.push_back(p1), edges.push_back(EdgeArc::straight());
    // Clockwise, against the outline's own turn, so the arc bulges into the cover.
    vertices.push_back(q1), edges.push_back(EdgeArc::arc(centre, true));
    vertices.push_back(q2), edges.push_back(EdgeArc::straight());
    if (sides) vertices.push_back(p2), edges.push_back(EdgeArc::straight());
  }
  return polygon_from_parts(std::move(vertices), std::move(edges));
}

}  // namespace kolvo::product
