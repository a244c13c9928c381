#include "part/body_side.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "mark_base/art_transform.h"

namespace kolvo::part {
namespace {

using geometry::ClipOp;
using geometry::FillRule;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

// Far enough that every part lies inside the strips.
constexpr double kStripReach = 10000000.0;

struct LineAxes {
  double length;
  Point t;  // unit direction
  Point n;  // left normal
};

LineAxes axes_of(const Line2& line) {
  const double dx = line[1].x - line[0].x;
  const double dy = line[1].y - line[0].y;
  const double length = std::hypot(dx, dy);
  const Point t{dx / length, dy / length};
  return {length, t, Point{-t.y, t.x}};
}

double signed_area_sum(const PolygonSet& set) {
  double sum = 0.0;
  for (const Polygon& p : set.polygons()) sum += p.signed_area();
  return sum;
}

Result<PolygonSet> clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op) {
  auto out = geometry::polygon_clip(subject, clip_rings, op, FillRule::NonZero);
  if (!out) return fail(out.error().to_error());
  return std::move(out).value();
}

// The outline with every hole cut out, moved into the line frame. The rings
// are kept together as one set: a hole's ring is clockwise, and measured with
// its outer ring under the non-zero rule it leaves its area out. Uniting the
// rings one by one instead would fill each hole again, since a clockwise ring
// on its own is filled under that rule.
//
// The holes go in one clip, each turned counter-clockwise so that overlapping
// holes add up under the non-zero rule instead of cancelling: one sweep over
// every ring costs about n log n, where a clip per hole rebuilt the whole rest
// each time (holes × corners; a vented shelf's thousand slots made that the
// assembly's largest cost).
Result<PolygonSet> material_in_line_frame(const PartGeometry& piece, const Line2& line) {
  std::vector<Polygon> holes;
  holes.reserve(piece.holes.size());
  for (const Polygon& hole : piece.holes) holes.push_back(hole.signed_area() < 0 ? hole.reversed() : hole);
  PolygonSet rest({piece.outline});
  if (!holes.empty()) {
    KOLVO_TRY(PolygonSet cut, clip(rest.polygons(), holes, ClipOp::Difference));
    rest = std::move(cut);
  }
  if (rest.empty()) return fail(piece.name + " has no material beside its line");
  std::vector<Polygon> moved;
  moved.reserve(rest.size());
  for (const Polygon& ring : rest.polygons()) {
    KOLVO_TRY(PolygonSet one, polygon_in_line_frame(ring, line));
    moved.push_back(std::move(one).take_polygons().front());
  }
  return PolygonSet(std::move(moved));
}

}  // namespace

std::size_t BodySideCache::KeyHash::operator()(const Key& key) const {
  std::size_t h = std::hash<const void*>{}(key.piece);
  for (std::uint64_t word : key.line) h = h * 1099511628211ULL ^ std::hash<std::uint64_t>{}(word);
  return h;
}

const BodySideCache::Entry* BodySideCache::find(const Key& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

Result<Polygon> rect_polygon(double x0, double y0, double x1, double y1) {
  auto out = Polygon::create({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  if (!out) return fail(out.error().to_error());
  return std::move(out).value();
}

Result<PolygonSet> polygon_in_line_frame(const Polygon& polygon, const Line2& line) {
  const LineAxes ax = axes_of(line);
  const Point p0 = line[0];
  const mark_base::Affine to_line{ax.t.x, ax.t.y, -ax.t.y, ax.t.x, -(p0.x * ax.t.x + p0.y * ax.t.y),
                             -(p0.y * ax.t.x - p0.x * ax.t.y)};
  KOLVO_TRY(Polygon moved, mark_base::transform_polygon(polygon, to_line));
  return PolygonSet({std::move(moved)});
}

Result<std::pair<double, double>> areas_beside_line(const PolygonSet& polygons, double length) {
  KOLVO_TRY(Polygon left_strip, rect_polygon(0, 0, length, kStripReach));
  KOLVO_TRY(Polygon right_strip, rect_polygon(0, -kStripReach, length, 0));
  KOLVO_TRY(PolygonSet left, clip(polygons.polygons(), {left_strip}, ClipOp::Intersection));
  KOLVO_TRY(PolygonSet right, clip(polygons.polygons(), {right_strip}, ClipOp::Intersection));
  return std::pair{std::fabs(signed_area_sum(left)), std::fabs(signed_area_sum(right))};
}

Result<SideVector> compute_body_side(const PartGeometry& piece, const Line2& line) {
  const LineAxes ax = axes_of(line);
  KOLVO_TRY(PolygonSet outline, polygon_in_line_frame(piece.outline, line));
  KOLVO_TRY(auto areas, areas_beside_line(outline, ax.length));
  double holes = 0.0;
  for (const Polygon& hole : piece.holes) holes += std::fabs(hole.signed_area());
  double diff = areas.second - areas.first;
  double tol = std::max(areas.first + areas.second, 1.0) * 1e-6;
  if (holes > 0 && tol + holes >= std::fabs(diff)) {
    // The holes could tip the balance: measure the material itself.
    KOLVO_TRY(PolygonSet material, material_in_line_frame(piece, line));
    KOLVO_TRY(areas, areas_beside_line(material, ax.length));
    diff = areas.second - areas.first;
    tol = std::max(areas.first + areas.second, 1.0) * 1e-6;
  }
  if (diff > tol) return SideVector{-ax.n.x, -ax.n.y};
  return ax.n;
}

Result<SideVector> body_side(BodySideCache& cache, const std::shared_ptr<const PartGeometry>& piece,
                             const Line2& line) {
  const BodySideCache::Key key = BodySideCache::key(*piece, line);
  if (const BodySideCache::Entry* hit = cache.find(key)) return hit->side;
  KOLVO_TRY(SideVector side, compute_body_side(*piece, line));
  cache.store(key, BodySideCache::Entry{piece, side});
  return side;
}

Result<double> notch_depth(BodySideCache& cache, const std::shared_ptr<const PartGeometry>& piece,
                           const Line2& line) {
  KOLVO_TRY(SideVector b, body_side(cache, piece, line));
  const LineAxes ax = axes_of(line);
  const double d = b.x * ax.n.x + b.y * ax.n.y;
  const double g = std::max(0.01 * ax.length, 0.001);
  const double mid = ax.length / 2;
  KOLVO_TRY(Polygon probe, d > 0 ? rect_polygon(mid - g, 0, mid + g, kStripReach)
                                 : rect_polygon(mid - g, -kStripReach, mid + g, 0));
  KOLVO_TRY(PolygonSet outline, polygon_in_line_frame(piece->outline, line));
  KOLVO_TRY(PolygonSet inside, clip(outline.polygons(), {probe}, ClipOp::Intersection));
  if (inside.empty()) return 0.0;
  const geometry::Rect& box = inside.bounds();
  return d > 0 ? box.min_y : -box.max_y;
}

}  // namespace kolvo::part
