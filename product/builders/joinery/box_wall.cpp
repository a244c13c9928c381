/*
 * Builds a wall outline in stages, each returning a new polygon: finger joints at both ends, then
 * the crown with its indent, then the cover notches. The splices walk the counter-clockwise ring
 * looking for one long horizontal edge, so they rely on the bottom running left to right, the top
 * right to left, and the fingers leaving the middle of both whole. read_crown_spec evaluates the
 * part's features and the definition's joints into the CrownSpec that tells box_wall_outline which
 * splices to run.
 */
#include "product/builders/joinery/box_wall.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "product/builders/joinery/arc_rise.h"
#include "product/builders/joinery/finger_joint.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;

namespace {

// Slack in mm for calling a vertex level with the top or bottom edge after the finger cuts have
// been computed in floating point.
constexpr double kOnEdge = 1e-6;

bool on_line(Point a, Point b, double y) { return std::abs(a.y - y) <= kOnEdge && std::abs(b.y - y) <= kOnEdge; }

// An outline may carry fewer arcs than edges; the ones not listed count as straight.
EdgeArc arc_of(const geometry::Polygon& outline, std::size_t i) {
  return i < outline.edge_arcs().size() ? outline.edge_arcs()[i] : EdgeArc::straight();
}

Unexpected<Error> half_and_height() { return fail("half and height must be > 0"); }

// Expects one arc per vertex, arc i shaping the edge that leaves vertex i, so the splices push
// both lists in step.
Result<geometry::Polygon> rebuilt(std::vector<Point> vertices, std::vector<EdgeArc> arcs) {
  auto polygon = geometry::Polygon::with_arcs(std::move(vertices), std::move(arcs));
  if (!polygon) return fail(polygon.error().text());
  return std::move(*polygon);
}

Result<geometry::Polygon> splice_crown(const geometry::Polygon& outline, const CrownSpec& crown, double height) {
  const double w = crown.centre_x;
  const double v = crown.half_width;
  const double h = crown.crown_height;
  const double u = crown.indent_depth;
  // Radius of the circle through both ends of the chord and the peak: half width 40 and height 10
  // give 1700 / 20 = 85. A zero height makes this infinite or NaN, which the checks in the loop
  // refuse before it reaches a coordinate.
  const double rh = (v * v + h * h) / (2 * h);
  const double ru = (v * v + u * u) / (2 * u);
  const auto& points = outline.vertices();
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;
  bool indent = false;
  bool top = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % points.size()];
    vertices.push_back(a);
    // The edge must reach strictly past both ends of the indent, or the new vertices would fall on
    // or outside its corners.
    if (on_line(a, b, 0.0) && a.x < w - v && b.x > w + v) {
      if (!(u > 0) || !(v > 0)) return half_and_height();
      arcs.push_back(EdgeArc::straight());
      vertices.push_back({w - v, 0.0});
      // The circle's centre lies below the bottom edge and its top at y = u, so the arc bends up
      // into the wall and takes material away. The crown's arc has the opposite flag, as it is
      // walked from right to left over its peak.
      arcs.push_back(EdgeArc::arc({w, u - ru}, true));
      vertices.push_back({w + v, 0.0});
      arcs.push_back(EdgeArc::straight());
      indent = true;
    } else if (on_line(a, b, height) && a.x > w + v && b.x < w - v) {
      if (!(h > 0) || !(v > 0)) return half_and_height();
      arcs.push_back(EdgeArc::straight());
      vertices.push_back({w + v, height});
      arcs.push_back(EdgeArc::arc({w, height + h - rh}, false));
      vertices.push_back({w - v, height});
      arcs.push_back(EdgeArc::straight());
      top = true;
    } else {
      arcs.push_back(arc_of(outline, i));
    }
  }
  // Both cuts or neither: a wall with a crown alone could not take the next box's crown from
  // below.
  if (!indent || !top) {
    return fail("the " + format_display(std::round(2 * v)) + " mm stacking crown has nowhere to splice on this wall");
  }
  return rebuilt(std::move(vertices), std::move(arcs));
}

// Cuts two rectangular notches, t deep, into the top edge. If no single edge spans both, as after
// a crown has split the top, the outline comes back with the same shape.
Result<geometry::Polygon> splice_notches(const geometry::Polygon& outline, const CrownSpec& crown, double length,
                                         double height, double t) {
  const double tw = crown.tab_width;
  const double hw = (tw + crown.notch_clearance) / 2;
  // Tabs start 2t in from each end. With length 200, t 3, tab 20 and clearance 0.4 the centres are
  // 16 and 184 and hw is 10.2, so the notches run from 5.8 to 26.2 and from 173.8 to 194.2.
  const double left = 2 * t + tw / 2;
  const double right = length - 2 * t - tw / 2;
  const auto& points = outline.vertices();
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % points.size()];
    vertices.push_back(a);
    if (!(on_line(a, b, height) && a.x > right + hw && b.x < left - hw)) {
      arcs.push_back(arc_of(outline, i));
      continue;
    }
    arcs.push_back(EdgeArc::straight());
    // Right notch first, because the top edge is walked right to left; the other order would make
    // the outline cross itself.
    for (double c : {right, left}) {
      for (Point p : {Point{c + hw, height}, Point{c + hw, height - t}, Point{c - hw, height - t},
                      Point{c - hw, height}}) {
        vertices.push_back(p);
        arcs.push_back(EdgeArc::straight());
      }
    }
  }
  return rebuilt(std::move(vertices), std::move(arcs));
}

}  // namespace

Result<geometry::Polygon> box_wall_finger_outline(double length, double height, bool even, const definition::CutParams& cut,
                                                  std::uint32_t fingers) {
  // Edges of Polygon::rect: 1 up the right end, 3 down the left end. The left
  // end is cut first so that the right end keeps its index.
  constexpr std::size_t kRightEnd = 1;
  constexpr std::size_t kLeftEnd = 3;
  const double t = cut.material_thickness;
  auto body = geometry::Polygon::rect(t, 0, length - 2 * t, height);
  if (!body) return fail(body.error().text());
  // The recess shortens the fingers, so their tips stop that far inside the wall's nominal ends.
  const double depth = t - cut.tab_recess;
  // Clamped before the cast, so a huge count cannot turn negative.
  const auto count = static_cast<std::int32_t>(std::min<std::uint32_t>(fingers, INT32_MAX));
  KOLVO_TRY(geometry::Polygon left, cut_finger_joint(*body, kLeftEnd, even, cut, count, depth));
  return cut_finger_joint(left, kRightEnd, even, cut, count, depth);
}

Result<std::vector<definition::SpecTable>> part_features_of_kind(definition::EvalScope& scope, std::string_view part, std::string_view kind) {
  std::vector<definition::SpecTable> found;
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return found;
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name != kind) continue;
    // Evaluated after the kind has matched, so a faulty condition on some other kind of feature
    // does not fail this call.
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, feature.when));
    if (enabled) found.push_back(feature);
  }
  return found;
}

Result<bool> joint_lists_side(definition::EvalScope& scope, const definition::SpecTable& joint, std::uint32_t side) {
  const definition::TomlValue* sides = joint.arg("sides");
  if (sides == nullptr || !sides->is_array()) return false;
  for (const definition::TomlValue& element : sides->as_array()) {
    KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, element));
    if (!value.is_num()) return fail("expected a number, got " + value.to_text());
    KOLVO_TRY(std::uint32_t index, definition::whole_number_in_range(value.as_num()));
    if (index == side) return true;
  }
  return false;
}

Result<CrownSpec> read_crown_spec(definition::EvalScope& scope, std::string_view part, std::uint32_t side, double length) {
  KOLVO_TRY(std::vector<definition::SpecTable> crowns, part_features_of_kind(scope, part, "crown"));
  KOLVO_TRY(std::vector<definition::SpecTable> indents, part_features_of_kind(scope, part, "crown_indent"));
  // Compared after the conditions are evaluated, so a crown whose indent is switched off is
  // refused as well.
  if (crowns.empty() != indents.empty()) return fail(std::string(part) + ": a crown and its indent are cut together");
  CrownSpec spec;
  if (!crowns.empty()) {
    KOLVO_TRY(double width, definition::spec_table_require_number(scope, crowns.front(), "width"));
    KOLVO_TRY(double height, definition::spec_table_require_number(scope, crowns.front(), "height"));
    KOLVO_TRY(double fit, definition::spec_table_require_number(scope, indents.front(), "fit"));
    const double half = width / 2;
    // The fit widens the radius, making the indent a little flatter than the crown over the same
    // chord: width 80, height 10 and fit 0.5 take the radius from 85 to 85.5 and the depth to
    // about 9.93.
    KOLVO_TRY(ArcRise indent, arc_from_half_and_height(half, height, fit));
    spec.has_crown = true;
    spec.centre_x = length / 2;
    spec.half_width = half;
    spec.crown_height = height;
    spec.indent_depth = indent.rise;
  }
  for (const auto& [name, joint] : scope.definition().joints) {
    // The map key is the joint's own name, used for lookups such as the notch width below, while
    // joint.name holds its kind.
    if (joint.name != "edge_notch") continue;
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, joint.when));
    if (!enabled) continue;
    KOLVO_TRY(bool listed, joint_lists_side(scope, joint, side));
    if (!listed) continue;
    KOLVO_TRY(double tab_width, definition::spec_table_require_number(scope, joint, "tab_width"));
    KOLVO_TRY(double notch_width, scope.number(name + ".notch_width"));
    // If several enabled joints list this side, the last one in the map's order sets the notch
    // sizes.
    spec.has_notches = true;
    spec.tab_width = tab_width;
    spec.notch_clearance = notch_width - tab_width;
  }
  return spec;
}

// t sets the notch depth and the part's thickness while the fingers use
// spec.cut.material_thickness, so the two should be the same value.
Result<part::PartGeometry> box_wall_outline(const WallSpec& spec, std::string_view part, double length, bool even,
                                      const CrownSpec& crown, double t) {
  KOLVO_TRY(geometry::Polygon outline,
            box_wall_finger_outline(length, spec.height, even, spec.cut, spec.fingers));
  if (crown.has_crown) {
    KOLVO_TRY(outline, splice_crown(outline, crown, spec.height));
  }
  if (crown.has_notches) {
    KOLVO_TRY(outline, splice_notches(outline, crown, length, spec.height, t));
  }
  part::PartGeometry wall(std::string(part), std::move(outline), t);
  wall.orientation = spec.face;
  return wall;
}

}  // namespace kolvo::product
