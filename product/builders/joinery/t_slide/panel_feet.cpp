/*
 * Adds T-shaped feet and heads to a panel's blank and cuts the mortise for a deck tab.
 * grow_bottom_feet finds the bottom edge with find_straight_edge, reads the foot's sizes and
 * centres from the scope, and passes the blank through grow_t_slide_foot once per centre.
 * grow_t_head builds the same kind of profile with its own top height and corner rounding. The
 * outline is handed on by value from step to step, and the first failure ends the build.
 */
#include "product/builders/joinery/t_slide/panel_feet.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/float_text.h"
#include "product/builders/joinery/edge_profile.h"
#include "product/builders/joinery/tab_row.h"
#include "definition/expr/eval.h"

namespace kolvo::product {
namespace {

// A length in a sentence, to the hundredth a maker measures to: the edge of a
// slanted panel is a formula's long decimal otherwise.
std::string hundredths(double mm) { return format_display(std::round(mm * 100.0) / 100.0); }

}  // namespace

using geometry::Point;

Result<StraightEdge> find_straight_edge(const std::vector<Point>& points, double y, EdgeRun run) {
  std::optional<StraightEdge> best;
  double best_length = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point a = points[i];
    const Point b = points[(i + 1) % points.size()];
    if (!(std::abs(a.y - y) < 1e-9 && std::abs(b.y - y) < 1e-9)) continue;
    // A zero-length edge passes the RightToLeft test, but its length of 0 can't beat best_length,
    // so it is never chosen.
    const bool runs = run == EdgeRun::RightToLeft ? !(b.x > a.x) : b.x > a.x;
    if (!runs) continue;
    const double length = std::abs(b.x - a.x);
    // The strict comparison keeps the earlier of two equally long edges.
    if (length > best_length) {
      best = StraightEdge{i, a.x};
      best_length = length;
    }
  }
  if (!best) return fail("the blank has no straight edge to grow on");
  return *best;
}

Result<geometry::Polygon> grow_t_slide_foot(geometry::Polygon outline, std::size_t edge, double position,
                                            const definition::TSlideFoot& foot) {
  const auto& arcs = outline.edge_arcs();
  // An edge beyond the end of the arc list counts as straight, so a list shorter than the vertices
  // is accepted.
  if (edge < arcs.size() && arcs[edge].kind != geometry::EdgeArcKind::Straight) {
    return fail("growing a foot on an arc edge is not supported");
  }
  const auto& points = outline.vertices();
  const std::size_t n = points.size();
  if (edge >= n) {
    return fail("no edge " + std::to_string(edge) + " in an outline of " + std::to_string(n) + " vertices");
  }
  const Point a = points[edge];
  const Point b = points[(edge + 1) % n];
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const double hw = foot.head_width / 2;
  // The whole head must lie over the edge, not just the neck: a 20 mm head at 8 would start at -2
  // and fails, while one at 10 just touches the end and passes.
  if (position - hw < 0 || position + hw > length) {
    return fail("a " + hundredths(foot.head_width) + " mm head at " + hundredths(position) +
                " runs off a " + hundredths(length) + " mm edge");
  }
  const double nw = foot.neck_width / 2;
  const double nh = foot.neck_height;
  const double hh = foot.head_height;
  const double r = foot.round;
  // Each entry is distance along the edge, distance out of it, and corner rounding, in the edge's
  // own direction. For position 50, neck 10 by 6 and head 20 by 5, the points are (45, 0), (45,
  // 6), (40, 6), (40, 11), (60, 11), (60, 6), (55, 6) and (55, 0). Only the neck's four corners
  // are rounded.
  const EdgeProfile profile{{{position - nw, 0, r},
                             {position - nw, nh, r},
                             {position - hw, nh, 0},
                             {position - hw, nh + hh, 0},
                             {position + hw, nh + hh, 0},
                             {position + hw, nh, 0},
                             {position + nw, nh, r},
                             {position + nw, 0, r}}};
  return grow_edge_profile(outline, edge, profile);
}

Result<geometry::Polygon> grow_t_head(geometry::Polygon outline, std::size_t edge, double position,
                                      const definition::TSlideFoot& foot, double top, double round) {
  const double hw = foot.head_width / 2;
  const double nw = foot.neck_width / 2;
  const double nh = foot.neck_height;
  const double r = foot.round;
  // `top` is measured from the edge, not from the neck: with a neck height of 6, a top of 11 and
  // round 0 give the same points as grow_t_slide_foot with a head height of 5.
  const EdgeProfile profile{{{position - nw, 0, r},
                             {position - nw, nh, r},
                             {position - hw, nh, 0},
                             {position - hw, top, round},
                             {position + hw, top, round},
                             {position + hw, nh, 0},
                             {position + nw, nh, r},
                             {position + nw, 0, r}}};
  return grow_edge_profile(outline, edge, profile);
}

Result<geometry::Polygon> grow_bottom_feet(definition::EvalScope& scope, const TSlidePair& pair, geometry::Polygon blank) {
  KOLVO_TRY(StraightEdge bottom, find_straight_edge(blank.vertices(), 0.0, EdgeRun::LeftToRight));
  KOLVO_TRY(double reach, scope.number("walls.reach"));
  KOLVO_TRY(definition::TSlideFoot foot, definition::t_slide_spec(scope, pair.bottom));
  // The edge, the reach and the foot's sizes are read before the centres, so a failure there is
  // reported even when the list is empty. An empty list returns the blank unchanged.
  KOLVO_TRY(definition::ExprValue centres_value, scope.resolve(pair.bottom_name + ".centres"));
  if (!centres_value.is_list()) return fail("expected a list of numbers, got " + centres_value.to_text());
  KOLVO_TRY(std::vector<double> centres, definition::values_to_numbers(centres_value.as_list()));
  // From the last foot to the first: every foot grows after the edge's first
  // vertex, so growing the rightmost first leaves the others' positions alone.
  for (auto it = centres.rbegin(); it != centres.rend(); ++it) {
    // The edge starts at x = walls.reach, so a centre at 70 with a reach of 20 is 50 along it.
    // Each foot cuts the edge at bottom.index short at its neck, so the centres must be in
    // ascending order: one further right than a foot already grown would run off what is left.
    KOLVO_TRY(blank, grow_t_slide_foot(std::move(blank), bottom.index, *it - reach, foot));
  }
  return blank;
}

Result<part::PartGeometry> cut_tab_mortise(definition::EvalScope& scope, part::PartGeometry part, double middle) {
  // `name` is the joint's key and prefixes the scope lookups, while joint.name says what sort of
  // joint it is. The return inside the loop stops at the first match, so further tab_mortise
  // joints are not cut.
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "tab_mortise") continue;
    KOLVO_TRY(double band, scope.number(name + ".band"));
    KOLVO_TRY(double width, scope.number(name + ".mortise_width"));
    KOLVO_TRY(double height, scope.number(name + ".mortise_height"));
    return cut_slot(std::move(part), Point{middle, band}, width, height, 0.0);
  }
  return part;
}

}  // namespace kolvo::product
