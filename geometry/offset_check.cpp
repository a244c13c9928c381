#include "geometry/offset_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
        if (ox * ox + oy * oy < 1e-18) {
          d = dist(point_at(s.start_angle + s.sweep / 2));
        } else {
          const double angle = std::atan2(oy, ox);
          const double along = reduce_angle(s.sweep > 0 ? angle - s.start_angle : s.start_angle - angle);
          if (along <= std::fabs(s.sweep) + 1e-9) {
            d = std::fabs(std::hypot(ox, oy) - s.radius);
          } else {
            const double to_start = dist(point_at(s.start_angle));
            const double to_end = dist(point_at(s.start_angle + s.sweep));
            d = to_end < to_start ? to_end : to_start;
          }
        }
      } else {
        const double ex = q.x - p.x, ey = q.y - p.y, len2 = ex * ex + ey * ey;
        if (len2 < 1e-18) {
          d = std::hypot(x.x - p.x, x.y - p.y);
        } else {
          const double t = std::clamp(((x.x - p.x) * ex + (x.y - p.y) * ey) / len2, 0.0, 1.0);
          d = std::hypot(x.x - (p.x + t * ex), x.y - (p.y + t * ey));
        }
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
      if (magnitude - 0.01 > c) return GeometryError::offset_gouged(vertex, c, magnitude);
    }
  }
  return std::nullopt;
}

}  // namespace kolvo::geometry
