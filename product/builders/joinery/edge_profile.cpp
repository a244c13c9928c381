/*
 * Splices a rounded profile into a polygon in place of one straight edge. The edge's two ends and
 * a unit frame along and out of it carry the profile points into outline coordinates; that short
 * path is rounded as a ring of its own, and its inner points are then copied between the untouched
 * vertices. Each vertex's arc entry describes the edge leaving it, so points and arcs must be
 * pushed in step.
 */
#include "product/builders/joinery/edge_profile.h"

#include <cmath>
#include <string>
#include <vector>

#include "mark/shapes.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;

Result<geometry::Polygon> grow_edge_profile(const geometry::Polygon& outline, std::size_t edge,
                                            const EdgeProfile& profile) {
  const std::vector<Point>& vertices = outline.vertices();
  const std::vector<EdgeArc>& arcs = outline.edge_arcs();
  // The arc test comes first: an arc edge is refused whatever its index.
  if (edge < arcs.size() && arcs[edge].kind != geometry::EdgeArcKind::Straight) {
    return fail("growing a profile on an arc edge is not supported");
  }
  const std::size_t n = vertices.size();
  if (edge >= n) {
    return fail("no edge " + std::to_string(edge) + " in an outline of " + std::to_string(n) + " vertices");
  }
  const Point d = vertices[edge];
  // The modulo lets the last edge close back to vertex 0.
  const Point c = vertices[(edge + 1) % n];
  const Point e{c.x - d.x, c.y - d.y};
  const double length = std::hypot(e.x, e.y);
  // Without a length the edge has no direction: U and W would be NaN and so
  // would every grown point.
  if (!(length > 0.0)) return fail("zero-length edge " + std::to_string(edge) + " cannot carry a profile");
  const Point u{e.x / length, e.y / length};
  // U turned a quarter clockwise: an edge running along (1, 0) gives W = (0, -1), so a positive
  // `out` on a bottom edge goes down.
  const Point w{e.y / length, -e.x / length};

  std::vector<Point> points{d};
  // Radius 0 at D and, below, at C keeps both ends in place, which the splice relies on when it
  // skips the first and last rounded points.
  std::vector<double> radii{0.0};
  for (const ProfilePoint& p : profile) {
    points.push_back({d.x + p.along * u.x + p.out * w.x, d.y + p.along * u.y + p.out * w.y});
    radii.push_back(p.radius);
  }
  points.push_back(c);
  radii.push_back(0.0);
  KOLVO_TRY(geometry::Polygon rounded, mark::rounded_polygon(points, radii));

  const std::vector<Point>& r = rounded.vertices();
  const std::vector<EdgeArc>& r_arcs = rounded.edge_arcs();
  // An arc list may be shorter than its vertex list; a missing entry means a straight edge.
  auto arc_of = [](const std::vector<EdgeArc>& list, std::size_t i) {
    return i < list.size() ? list[i] : EdgeArc::straight();
  };
  std::vector<Point> spliced;
  std::vector<EdgeArc> spliced_arcs;
  spliced.reserve(n + r.size());
  spliced_arcs.reserve(n + r.size());
  for (std::size_t i = 0; i < n; ++i) {
    spliced.push_back(vertices[i]);
    spliced_arcs.push_back(arc_of(arcs, i));
    if (i != edge) continue;
    // R[0] is D and R[m-1] is C: only the points between them go in.
    for (std::size_t j = 1; j + 1 < r.size(); ++j) {
      const EdgeArc entry = arc_of(r_arcs, j);
      const Point next = r[j + 1];
      // A straight step of no length is dropped, its successor standing for both points; an arc
      // entry stays, since dropping it would lose the curve.
      if (!entry.is_arc() && std::hypot(next.x - r[j].x, next.y - r[j].y) < 1e-9) continue;
      spliced.push_back(r[j]);
      spliced_arcs.push_back(entry);
    }
  }
  if (spliced.size() < 2) {
    return fail("Polygon requires at least 2 vertices, got " + std::to_string(spliced.size()));
  }
  auto grown = geometry::Polygon::with_arcs(std::move(spliced), std::move(spliced_arcs));
  if (!grown) return fail(grown.error().text());
  return std::move(*grown);
}

}  // namespace kolvo::product
