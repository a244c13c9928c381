/*
 * Maps art records through an affine transform and joins two records into one. A mapped record's
 * open strokes are copied point by point and cannot fail, while its polygons and areas are rebuilt
 * through the polygon constructors, which may refuse the result. Whether the transform mirrors is
 * worked out from the matrix before the edges are mapped and passed down to them. Joining moves no
 * geometry and only renumbers the second record's tokens.
 */
#include "mark_base/art_transform.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kolvo::mark_base {

namespace {

using geometry::EdgeArc;
using geometry::EdgeArcKind;

// A straight entry stays straight. Arcs keep their kind (so a chord, a straight
// piece that remembers its arc, is not turned back into a curve) with the
// centre mapped and the sense inverted under a mirror.
EdgeArc transform_edge(const EdgeArc& edge, const Affine& t, bool mirrors) {
  if (edge.kind == EdgeArcKind::Straight) return EdgeArc::straight();
  // With a = -1 and d = 1 the determinant is -1, so an arc centred on (2, 0) gets its centre at
  // (-2, 0) and turns the other way. Without the flip it would bulge to the wrong side of its
  // chord.
  return {t.apply(edge.centre), mirrors ? !edge.clockwise : edge.clockwise, edge.kind};
}

geometry::Path transform_path(const geometry::Path& path, const Affine& t, bool mirrors) {
  geometry::Path out;
  out.vertices.reserve(path.vertices.size());
  for (const geometry::Point& p : path.vertices) out.vertices.push_back(t.apply(p));
  out.arcs.reserve(path.arcs.size());
  // One entry out per entry in, so the arcs stay in step with the vertices.
  for (const EdgeArc& e : path.arcs) out.arcs.push_back(transform_edge(e, t, mirrors));
  return out;
}

Result<std::vector<geometry::Polygon>> transform_polygons(const std::vector<geometry::Polygon>& polygons,
                                                          const Affine& t) {
  std::vector<geometry::Polygon> out;
  out.reserve(polygons.size());
  for (const geometry::Polygon& polygon : polygons) {
    KOLVO_TRY(geometry::Polygon moved, transform_polygon(polygon, t));
    out.push_back(std::move(moved));
  }
  return out;
}

// Gives -1 when there are no tokens or all are -1, which makes the caller's offset 0. Counted in
// 64 bits so that adding 1 to a token of 2^31 - 1 does not overflow.
std::int64_t largest_token(const ArtRecord& record) {
  std::int64_t largest = -1;
  for (std::int32_t t : record.path_tokens) largest = std::max<std::int64_t>(largest, t);
  for (std::int32_t t : record.area_tokens) largest = std::max<std::int64_t>(largest, t);
  return largest;
}

// With offset 2, tokens 0, -1, 3 become 2, -1, 5.
void append_raised(std::vector<std::int32_t>& out, const std::vector<std::int32_t>& tokens, std::int64_t offset) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t t : tokens) {
    out.push_back(t == -1 ? -1 : static_cast<std::int32_t>(std::min(kMax, t + offset)));
  }
}

}  // namespace

Result<geometry::Polygon> transform_polygon(const geometry::Polygon& polygon, const Affine& transform) {
  const bool mirrors = transform.mirrors();
  std::vector<geometry::Point> vertices;
  vertices.reserve(polygon.size());
  for (const geometry::Point& p : polygon.vertices()) vertices.push_back(transform.apply(p));
  std::vector<EdgeArc> arcs;
  arcs.reserve(polygon.edge_arcs().size());
  for (const EdgeArc& e : polygon.edge_arcs()) arcs.push_back(transform_edge(e, transform, mirrors));
  // A ring of straight edges stores no arc list; build it as such.
  auto made = arcs.empty() ? geometry::Polygon::create(std::move(vertices))
                           : geometry::Polygon::with_arcs(std::move(vertices), std::move(arcs));
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

Result<ArtRecord> transform_path_set(const ArtRecord& record, const Affine& transform) {
  const bool mirrors = transform.mirrors();
  ArtRecord out;
  out.paths.reserve(record.paths.size());
  for (const geometry::Path& path : record.paths) out.paths.push_back(transform_path(path, transform, mirrors));
  KOLVO_TRY(out.polygons, transform_polygons(record.polygons, transform));
  KOLVO_TRY(out.areas, transform_polygons(record.areas, transform));
  // Paths and areas come out in their old order and number, so the copied tokens still match them
  // one to one.
  out.path_tokens = record.path_tokens;
  out.area_tokens = record.area_tokens;
  return out;
}

ArtRecord append_path_set(const ArtRecord& first, const ArtRecord& second) {
  // One offset serves both token lists, so a path and an area that shared a token in the second
  // record still share one. Adding glyphs of token 0 one at a time to an empty record numbers them
  // 0, 1, 2; a glyph without paths uses no number.
  const std::int64_t offset = largest_token(first) + 1;
  ArtRecord out = first;
  out.paths.insert(out.paths.end(), second.paths.begin(), second.paths.end());
  out.polygons.insert(out.polygons.end(), second.polygons.begin(), second.polygons.end());
  out.areas.insert(out.areas.end(), second.areas.begin(), second.areas.end());
  append_raised(out.path_tokens, second.path_tokens, offset);
  append_raised(out.area_tokens, second.area_tokens, offset);
  return out;
}

}  // namespace kolvo::mark_base
