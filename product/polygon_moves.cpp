/*
 * Applies a shift or a quarter turn to polygons and paths by sending each vertex and arc centre
 * through one point function. Polygons are rebuilt through their checked constructors and so can
 * fail, while a path is filled directly and cannot. The input shape is left as it was.
 */
#include "product/polygon_moves.h"

#include <utility>
#include <vector>

namespace kolvo::product {
namespace {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;

// A chord keeps its kind: it is a straight edge that remembers its arc, and
// turning it into an arc would bend the moved shape.
template <class MovePoint>
EdgeArc moved_arc(const EdgeArc& arc, MovePoint&& move) {
  if (arc.kind == EdgeArcKind::Straight) return arc;
  // The direction flag is carried over unchanged, which holds for shifts and turns; a mirroring
  // move would have to flip it.
  return EdgeArc{move(arc.centre), arc.clockwise, arc.kind};
}

template <class MovePoint>
Result<Polygon> moved_polygon(const Polygon& polygon, MovePoint&& move) {
  std::vector<Point> vertices;
  vertices.reserve(polygon.vertices().size());
  for (const Point& vertex : polygon.vertices()) vertices.push_back(move(vertex));
  std::vector<EdgeArc> arcs;
  arcs.reserve(polygon.edge_arcs().size());
  for (const EdgeArc& arc : polygon.edge_arcs()) arcs.push_back(moved_arc(arc, move));
  // A polygon without arc records takes the plain constructor, so with_arcs never receives an
  // empty list.
  auto rebuilt = arcs.empty() ? Polygon::create(std::move(vertices))
                              : Polygon::with_arcs(std::move(vertices), std::move(arcs));
  if (!rebuilt) return fail(rebuilt.error().to_error());
  return std::move(rebuilt).value();
}

template <class MovePoint>
Path moved_path(const Path& path, MovePoint&& move) {
  Path moved;
  moved.vertices.reserve(path.vertices.size());
  for (const Point& vertex : path.vertices) moved.vertices.push_back(move(vertex));
  moved.arcs.reserve(path.arcs.size());
  for (const EdgeArc& arc : path.arcs) moved.arcs.push_back(moved_arc(arc, move));
  return moved;
}

// Turns by 90 degrees counter-clockwise about the origin, with y up: (3, 1) becomes (-1, 3).
// Swapping and negating adds no rounding, but the result may have negative coordinates.
Point quarter_turn(Point p) { return {-p.y, p.x}; }

}  // namespace

Result<Polygon> translated_polygon(const Polygon& polygon, double dx, double dy) {
  return moved_polygon(polygon, [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; });
}

Result<Polygon> rotated_quarter_polygon(const Polygon& polygon) { return moved_polygon(polygon, quarter_turn); }

Path translated_path(const Path& path, double dx, double dy) {
  return moved_path(path, [dx, dy](Point p) { return Point{p.x + dx, p.y + dy}; });
}

Path rotated_quarter_path(const Path& path) { return moved_path(path, quarter_turn); }

}  // namespace kolvo::product
