#include "nest/search/obstacle.h"

#include <algorithm>
#include <cmath>

#include "nest/search/hull.h"
#include "nest/search/order_keys.h"
#include "nest/search/placement_tests.h"

namespace kolvo::nest {
namespace {

double box_area(const NestPart& part) {
  const auto& b = part.outline->bounds();
  return (b.max_x - b.min_x) * (b.max_y - b.min_y);
}

}  // namespace

Obstacle Obstacle::from_placed(const PlacedShape& shape) {
  Obstacle o;
  for (const Ring& ring : shape.holes) {
    ObstacleHole hole{ring, EdgeBands::build(ring), ring_bounds(ring)};
    o.widest_hole = std::fmax(o.widest_hole, hole.bounds.max_x - hole.bounds.min_x);
    o.tallest_hole = std::fmax(o.tallest_hole, hole.bounds.max_y - hole.bounds.min_y);
    o.holes.push_back(std::move(hole));
  }
  // hull_or_points, noting which of the two it is.
  o.hull = convex_hull(shape.outline);
  o.hull_convex = o.hull.size() >= 3;
  if (!o.hull_convex) o.hull = shape.outline;
  o.hull_bands = EdgeBands::build(o.hull);
  o.outline = shape.outline;
  o.bounds = ring_bounds(o.outline);
  o.bands = EdgeBands::build(o.outline);
  o.columns = EdgeBands::build_transposed(o.outline);
  o.falling = o.outline;
  std::sort(o.falling.begin(), o.falling.end(), [](const Point& a, const Point& b) { return a.y > b.y; });
  o.falling_ordered = std::none_of(o.outline.begin(), o.outline.end(), [](const Point& p) { return std::isnan(p.y); });
  // A part may stand in a hole, so a holed outline has no core.
  if (o.holes.empty()) o.core = inner_box(o.outline);
  return o;
}

std::vector<Obstacle> obstacles_of(const std::vector<PlacedShape>& shapes) {
  std::vector<Obstacle> out;
  out.reserve(shapes.size());
  for (const PlacedShape& s : shapes) out.push_back(Obstacle::from_placed(s));
  return out;
}

std::vector<NestPart> sorted_nest_parts(const std::vector<NestPart>& parts) {
  std::vector<NestPart> out = parts;
  if (out.size() < 2) return out;
  std::stable_sort(out.begin(), out.end(), [](const NestPart& a, const NestPart& b) {
    const std::int64_t ka = total_order_key(box_area(a));
    const std::int64_t kb = total_order_key(box_area(b));
    if (ka != kb) return ka > kb;
    return a.id < b.id;
  });
  return out;
}

}  // namespace kolvo::nest
