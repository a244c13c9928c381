#include "nest/search/obstacle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "nest/search/hull.h"
#include "nest/search/order_keys.h"

namespace kolvo::nest {
namespace {

double box_area(const NestPart& part) {
  const auto& b = part.outline->bounds();
  return (b.max_x - b.min_x) * (b.max_y - b.min_y);
}

// The box cut, for each hole's box it meets in turn, to the largest of its
// four pieces beside that box (a micrometre off it, as the cores keep inside
// their outlines); none once nothing is left. A frame's window leaves its
// widest side: the rows over it are refused by boxes alone.
Bounds box_beside_holes(Bounds box, const std::vector<ObstacleHole>& holes) {
  constexpr double kInset = 1e-6;
  for (const ObstacleHole& hole : holes) {
    if (!(box.min_x < box.max_x && box.min_y < box.max_y)) return kNoBox;
    const Bounds& h = hole.bounds;
    if (!(h.min_x <= h.max_x && h.min_y <= h.max_y)) return kNoBox;  // NaN: nothing is sure to be apart
    if (h.min_x >= box.max_x || h.max_x <= box.min_x || h.min_y >= box.max_y || h.max_y <= box.min_y) continue;
    const Bounds pieces[] = {{box.min_x, box.min_y, std::fmin(box.max_x, h.min_x - kInset), box.max_y},
                             {std::fmax(box.min_x, h.max_x + kInset), box.min_y, box.max_x, box.max_y},
                             {box.min_x, box.min_y, box.max_x, std::fmin(box.max_y, h.min_y - kInset)},
                             {box.min_x, std::fmax(box.min_y, h.max_y + kInset), box.max_x, box.max_y}};
    double best = 0;
    Bounds kept = kNoBox;
    for (const Bounds& p : pieces)
      if (const double a = (p.max_x - p.min_x) * (p.max_y - p.min_y);
          p.max_x > p.min_x && p.max_y > p.min_y && a > best) {
        best = a;
        kept = p;
      }
    box = kept;
  }
  if (!(box.min_x < box.max_x && box.min_y < box.max_y)) return kNoBox;
  return box;
}

}  // namespace

std::vector<HalfPlane> ring_sides(const Ring& ring, double margin) {
  std::vector<HalfPlane> out;
  const std::size_t n = ring.size();
  if (n < 3) return out;
  double twice_area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = ring[i], q = ring[(i + 1) % n];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return out;
    twice_area += p.x * q.y - q.x * p.y;
  }
  // The outward side of an edge is on its right on a counter-clockwise ring.
  const double sign = twice_area >= 0 ? 1.0 : -1.0;
  const std::size_t count = std::min(n, kHullSides);
  out.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = k * n / count;
    const Point p = ring[i], q = ring[(i + 1) % n];
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    if (!(length > 0)) continue;
    const double nx = sign * (q.y - p.y) / length, ny = sign * (p.x - q.x) / length;
    // The furthest point along the side, over all of them: no reliance on the
    // ring being convex.
    double furthest = -std::numeric_limits<double>::infinity();
    for (const Point& v : ring) furthest = std::fmax(furthest, nx * v.x + ny * v.y);
    out.push_back({nx, ny, furthest + margin});
  }
  return out;
}

HoleEdges::HoleEdges(const HoleEdges& other) {
  if (const Made* made = other.made()) made_.store(new Made(*made), std::memory_order_release);
}

HoleEdges& HoleEdges::operator=(const HoleEdges& other) {
  if (this != &other) *this = HoleEdges(other);
  return *this;
}

HoleEdges& HoleEdges::operator=(HoleEdges&& other) noexcept {
  if (this != &other)
    delete made_.exchange(other.made_.exchange(nullptr, std::memory_order_acq_rel), std::memory_order_acq_rel);
  return *this;
}

const HoleEdges::Made& HoleEdges::of(const Ring& points) const {
  if (const Made* made = made_.load(std::memory_order_acquire)) return *made;
  const Made* fresh = new Made{EdgeBands::build(points), EdgeBands::build_transposed(points)};
  const Made* expected = nullptr;
  if (made_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
    return *fresh;
  delete fresh;
  return *expected;
}

Obstacle Obstacle::from_placed(const PlacedShape& shape) {
  Obstacle o;
  for (const Ring& ring : shape.holes) {
    ObstacleHole hole{ring, ring_bounds(ring), {}};
    o.widest_hole = std::fmax(o.widest_hole, hole.bounds.max_x - hole.bounds.min_x);
    o.tallest_hole = std::fmax(o.tallest_hole, hole.bounds.max_y - hole.bounds.min_y);
    o.holes.push_back(std::move(hole));
  }
  // hull_or_points, noting which of the two it is.
  o.hull = convex_hull(shape.outline);
  o.hull_convex = o.hull.size() >= 3;
  if (!o.hull_convex) o.hull = shape.outline;
  o.hull_bands = EdgeBands::build(o.hull);
  {
    // Far above the point test's rounding near the hull's edges, as for the
    // contact score's box test (box_in_hull_not_hole).
    const Bounds b = ring_bounds(o.hull);
    const double scale = std::fmax(std::fmax(std::fabs(b.min_x), std::fabs(b.max_x)),
                                   std::fmax(std::fabs(b.min_y), std::fabs(b.max_y)));
    o.hull_sides = ring_sides(o.hull, 1e-6 + 1e-9 * scale);
  }
  o.outline = shape.outline;
  o.bounds = ring_bounds(o.outline);
  o.bands = EdgeBands::build(o.outline);
  o.columns = EdgeBands::build_transposed(o.outline);
  o.falling = o.outline;
  std::sort(o.falling.begin(), o.falling.end(), [](const Point& a, const Point& b) { return a.y > b.y; });
  o.falling_ordered = std::none_of(o.outline.begin(), o.outline.end(), [](const Point& p) { return std::isnan(p.y); });
  o.rightmost = o.outline;
  std::sort(o.rightmost.begin(), o.rightmost.end(), [](const Point& a, const Point& b) { return a.x > b.x; });
  o.rightmost_ordered = std::none_of(o.outline.begin(), o.outline.end(), [](const Point& p) { return std::isnan(p.x); });
  if (const std::optional<Bounds> moved = moved_outline_core(shape)) {
    o.solid_core = *moved;
  } else {
    o.solid_core = inner_box(o.outline, o.bands, o.columns);
  }
  // A part may stand in a hole, so a holed outline has no core.
  if (o.holes.empty()) o.core = o.solid_core;
  o.material_core = box_beside_holes(o.solid_core, o.holes);
  return o;
}

Obstacle Obstacle::outline_only(const Ring& outline) {
  Obstacle o;
  o.outline = outline;
  o.bounds = ring_bounds(o.outline);
  o.bands = EdgeBands::build(o.outline);
  o.columns = EdgeBands::build_transposed(o.outline);
  return o;
}

std::optional<Bounds> moved_core(const PlacedShape& shape) {
  if (!shape.holes.empty()) return std::nullopt;
  return moved_outline_core(shape);
}

std::optional<Bounds> moved_outline_core(const PlacedShape& shape) {
  const OutlineCore* source = shape.core_source.get();
  if (source == nullptr) return std::nullopt;
  const Ring& from = source->points();
  const Ring& to = shape.outline;
  const double dx = shape.core_move.x, dy = shape.core_move.y;
  // A core stands a micrometre inside its ring (inner_box); below this
  // magnitude a move rounds the core and the ring by far less than that, so
  // the moved core keeps inside the moved ring.
  constexpr double kMostCoordinate = 1e9;
  if (from.size() != to.size() || !(std::fabs(dx) < kMostCoordinate && std::fabs(dy) < kMostCoordinate))
    return std::nullopt;
  auto same_bits = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  for (std::size_t i = 0; i < from.size(); ++i)
    if (!same_bits(from[i].x + dx, to[i].x) || !same_bits(from[i].y + dy, to[i].y)) return std::nullopt;
  const Bounds& c = source->core();
  if (c == kNoBox) return kNoBox;
  if (!(std::fabs(c.min_x) < kMostCoordinate && std::fabs(c.max_x) < kMostCoordinate &&
        std::fabs(c.min_y) < kMostCoordinate && std::fabs(c.max_y) < kMostCoordinate))
    return std::nullopt;
  return Bounds{c.min_x + dx, c.min_y + dy, c.max_x + dx, c.max_y + dy};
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
