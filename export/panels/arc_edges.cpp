#include "export/panels/arc_edges.h"

#include <cmath>

#include "geometry/measures.h"

namespace kolvo::panels {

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
    sweep = -wrap_turn(a0 - a1);
    if (sweep == 0.0) sweep = -geometry::kTwoPi;
  } else {
    sweep = wrap_turn(a1 - a0);
    if (sweep == 0.0) sweep = geometry::kTwoPi;
  }
  return ArcEdge{arc.centre, geometry::norm(s), a0, sweep};
}

}  // namespace kolvo::panels
