/*
 * Measures how far points lie from a set's boundary and judges offset results by it. Both checks
 * rest on distance_to_boundary: find_offset_gouge looks for result vertices too close to the
 * input, find_offset_ring_fault for raw ring vertices too far from it. The distance carries no
 * sign, so growing and shrinking are checked alike.
 */
#include "geometry/offset_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/float_text.h"
#include "geometry/measures.h"

namespace kolvo::geometry {

double distance_to_boundary(const PolygonSet& set, Point x) {
  double best = std::numeric_limits<double>::max();
  for (const Polygon& ring : set.polygons()) {
    const auto& v = ring.vertices();
    const auto& segments = ring.segments();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Point p = v[i], q = v[(i + 1) % v.size()];
      double d;
      if (i < segments.size() && segments[i].is_arc()) {
        const EdgeSegment& s = segments[i];
        const Point o = s.centre;
        const double ox = x.x - o.x, oy = x.y - o.y;
        auto point_at = [&](double angle) {
          return Point{o.x + s.radius * std::cos(angle), o.y + s.radius * std::sin(angle)};
        };
        auto dist = [&](Point a) { return std::hypot(x.x - a.x, x.y - a.y); };
        // At the arc's centre there is no direction to take an angle from, and every point of the
        // arc is one radius away, so its middle serves.
        if (ox * ox + oy * oy < 1e-18) {
          d = dist(point_at(s.start_angle + s.sweep / 2));
        } else {
          const double angle = std::atan2(oy, ox);
          // How far the direction to x lies past the arc's start, counted in the arc's own
          // direction of travel. For a start at 0 and a sweep of π/2, a point seen at π/4 gives
          // 0.785 and falls within the arc, so its distance is the radial one.
          const double along = reduce_angle(s.sweep > 0 ? angle - s.start_angle : s.start_angle - angle);
          if (along <= std::fabs(s.sweep) + 1e-9) {
            d = std::fabs(std::hypot(ox, oy) - s.radius);
          } else {
            // Outside the swept angle the nearest point of the arc is one of its two ends.
            const double to_start = dist(point_at(s.start_angle));
            const double to_end = dist(point_at(s.start_angle + s.sweep));
            d = to_end < to_start ? to_end : to_start;
          }
        }
      } else {
        d = distance_to_segment(x, p, q);
      }
      best = std::min(best, d);
    }
  }
  return best;
}

std::optional<GeometryError> find_offset_gouge(const PolygonSet& input, const PolygonSet& result, double d) {
  const double magnitude = std::fabs(d);
  for (const Polygon& ring : result.polygons()) {
    for (const Point& vertex : ring.vertices()) {
      const double c = distance_to_boundary(input, vertex);
      // For |d| = 2 a vertex 1.995 from the boundary passes and one at 1.98 is reported.
      if (magnitude - 0.01 > c) return GeometryError::offset_gouged(vertex, c, magnitude);
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_offset_ring_fault(const Polygon& input, const RingOffsetParams& params,
                                                  const Polygon& ring) {
  const auto& v = ring.vertices();
  if (v.empty()) return "the offset ring has no vertices";
  const auto& arcs = ring.edge_arcs();
  // An empty entry list means every edge is straight; otherwise the sizes must match before
  // arcs[i] is read below.
  if (!arcs.empty() && arcs.size() != v.size()) return "the offset ring's arcs do not match its vertices";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y))
      return "offset vertex " + std::to_string(i) + " is not finite";
    if (!arcs.empty() && arcs[i].is_arc() && (!std::isfinite(arcs[i].centre.x) || !std::isfinite(arcs[i].centre.y)))
      return "the arc of offset edge " + std::to_string(i) + " has no finite centre";
  }
  // A round join's points lie |d| from their corner, a square join's within
  // |d|·√2 and a miter's within the miter limit m·|d| (W = 2 / m²); a concave
  // corner backs through the corner itself.
  const double miter = params.join == JoinType::Miter ? std::sqrt(2 / params.miter_threshold) : 0.0;
  // With d = 2, round and square joins give about 2.83; a miter limit of 3 gives W = 2/9 and a
  // reach of 6.
  const double reach = std::fabs(params.distance) * std::max(std::sqrt(2.0), miter) + 1e-6;
  const PolygonSet boundary(std::vector<Polygon>{input});
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double away = distance_to_boundary(boundary, v[i]);
    if (away > reach)
      return "offset vertex " + std::to_string(i) + " " + to_string(v[i]) + " lies " + format_fixed(away, 6) +
             " from the ring, beyond the " + format_fixed(reach, 6) + " its joins reach";
  }
  return std::nullopt;
}

}  // namespace kolvo::geometry
