/*
 * Turns an arc entry of a contour into centre, radius, start angle and signed sweep, and evaluates
 * points and normals on the circle so described. arc_edge leans on is_arc_edge for its bounds and
 * on wrap_turn for the sweep; its result goes to arc_point together with the same contour.
 * joins_smoothly stands apart and compares tangents only.
 */
#include "export/panels/arc_edges.h"

#include <cmath>

#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "part/tab_edges.h"

namespace kolvo::exporting {

// fmod keeps the sign of x, so a negative angle needs the added turn: -π/2 becomes 3π/2.
double wrap_turn(double x) { return std::fmod(std::fmod(x, geometry::kTwoPi) + geometry::kTwoPi, geometry::kTwoPi); }

bool is_arc_edge(const geometry::Polygon& contour, std::size_t i) {
  const auto& arcs = contour.edge_arcs();
  return i < arcs.size() && i < contour.size() && arcs[i].kind == geometry::EdgeArcKind::Arc;
}

std::optional<ArcEdge> arc_edge(const geometry::Polygon& contour, std::size_t i) {
  if (!is_arc_edge(contour, i)) return std::nullopt;
  const auto& v = contour.vertices();
  const geometry::EdgeArc& arc = contour.edge_arcs()[i];
  const geometry::Point s = v[i] - arc.centre;
  const geometry::Point e = v[(i + 1) % v.size()] - arc.centre;
  const double a0 = std::atan2(s.y, s.x);
  const double a1 = std::atan2(e.y, e.x);
  double sweep = 0.0;
  if (arc.clockwise) {
    // From 0 to π/2 this gives -3π/2, where the counter-clockwise branch gives π/2.
    sweep = -wrap_turn(a0 - a1);
    if (sweep == 0.0) sweep = -geometry::kTwoPi;
  } else {
    sweep = wrap_turn(a1 - a0);
    if (sweep == 0.0) sweep = geometry::kTwoPi;
  }
  return ArcEdge{arc.centre, geometry::norm(s), a0, sweep};
}

bool joins_smoothly(const geometry::Polygon& contour, std::size_t i) {
  constexpr double kSmoothDot = 0.999;
  const std::size_t n = contour.size();
  if (n == 0) return false;
  // Adding n first keeps the unsigned index from wrapping below zero: i = 0 of 4 gives 3.
  const std::size_t before = (i + n - 1) % n;
  const std::size_t after = (i + 1) % n;
  return dot(part::edge_tangent(contour, before, false), part::edge_tangent(contour, i, true)) > kSmoothDot &&
         dot(part::edge_tangent(contour, i, false), part::edge_tangent(contour, after, true)) > kSmoothDot;
}

ArcPoint arc_point(const geometry::Polygon& contour, const ArcEdge& arc, double angle) {
  const geometry::Point p{arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
  const geometry::Point radial = p - arc.centre;
  const double m = geometry::norm(radial);
  geometry::Point u{radial.x / m, radial.y / m};
  const geometry::Point probe = p + u * 0.1;
  // Where the region lies outside the circle, the normal has to point towards the centre.
  if (geometry::locate_point(contour, probe.x, probe.y) == geometry::Location::Inside) u = u * -1.0;
  return {p, u};
}

}  // namespace kolvo::exporting
