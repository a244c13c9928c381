/*
 * Judges overlap in layers: a ray count places a point in a ring, the ring test adds edge
 * crossings, and the outline test first turns both polygons into rings. The border check runs that
 * test on the order's placed parts in turn. No state is kept between calls.
 */
#include "job/outline_overlap.h"

#include <string>

#include "job/order_block.h"
#include "nest/nest_engine.h"

namespace kolvo::job {

using geometry::Point;

namespace {

// Strictly left of the line u -> v.
bool left_of(Point u, Point v, Point p) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x) > 0.0; }

bool edges_cross(Point p, Point q, Point u, Point v) {
  return left_of(u, v, p) != left_of(u, v, q) && left_of(p, q, u) != left_of(p, q, v);
}

}  // namespace

bool point_in_ring(Point p, std::span<const Point> ring) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = ring[i];
    const Point b = ring[(i + 1) % n];
    // An end level with `p` counts as not above it, so differing sides also mean a.y - b.y is not
    // 0. In a square from 0 to 10, (5, 5) flips only at x = 10 and is inside; (0, 5) is inside
    // too, (10, 5) is not.
    if ((p.y < a.y) != (p.y < b.y) && p.x < b.x + (a.x - b.x) * (p.y - b.y) / (a.y - b.y)) inside = !inside;
  }
  return inside;
}

bool rings_overlap(std::span<const Point> a, std::span<const Point> b) {
  if (a.empty()) return false;
  for (const Point& p : a)
    if (point_in_ring(p, b)) return true;
  for (const Point& p : b)
    if (point_in_ring(p, a)) return true;
  // Catches rings that cross with no vertex inside the other, as a 10 x 2 bar laid over the middle
  // of a 2 x 10 one.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Point p = a[i];
    const Point q = a[(i + 1) % a.size()];
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (edges_cross(p, q, b[j], b[(j + 1) % b.size()])) return true;
    }
  }
  return false;
}

Result<bool, nest::NestError> outlines_overlap(const geometry::Polygon& a, const geometry::Polygon& b) {
  KOLVO_TRY(nest::Ring ring_a, nest::polygon_points(a));
  KOLVO_TRY(nest::Ring ring_b, nest::polygon_points(b));
  return rings_overlap(ring_a, ring_b);
}

Result<bool, nest::NestError> order_parts_overlap_border(const geometry::Polygon& outline, const PartOrder& order,
                                                         std::span<const nest::Placement> placements,
                                                         std::span<const nest::NestPart> shapes,
                                                         std::span<const PartOrder> orders) {
  for (const nest::Placement& placement : placements) {
    if (placement.part < 0) continue;
    const auto index = static_cast<std::size_t>(placement.part);
    if (index >= orders.size() || !same_order(orders[index], order)) continue;
    // Tested after the order, so another order's missing shape does not fail the check; nor does
    // one listed after the first overlap.
    if (index >= shapes.size() || !shapes[index].outline)
      return fail(nest::NestError::input("no shape " + std::to_string(placement.part)));
    KOLVO_TRY(geometry::Polygon placed, placed_outline(*shapes[index].outline, placement));
    KOLVO_TRY(bool overlap, outlines_overlap(outline, placed));
    if (overlap) return true;
  }
  return false;
}

}  // namespace kolvo::job
