#include "nest/search/hull.h"
#include "nest/search/order_keys.h"

#include "geometry/point_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kolvo::nest {
namespace {

// Dividing by 1e-9 (not multiplying by 1e9) fixes the exact doubles produced;
// nearbyint rounds ties to even under the default rounding mode.
double snap(double v) { return std::nearbyint(v / 1e-9) * 1e-9; }

double turn(const Point& o, const Point& a, const Point& p) {
  return (a.x - o.x) * (p.y - o.y) - (a.y - o.y) * (p.x - o.x);
}

template <class It>
std::vector<Point> chain(It first, It last) {
  std::vector<Point> out;
  for (It it = first; it != last; ++it) {
    while (out.size() >= 2 && !(turn(out[out.size() - 2], out.back(), *it) > 1e-12)) out.pop_back();
    out.push_back(*it);
  }
  return out;
}

}  // namespace

std::vector<Point> convex_hull(const std::vector<Point>& points) {
  std::vector<Point> sorted;
  sorted.reserve(points.size());
  for (const Point& p : points) sorted.push_back({snap(p.x), snap(p.y)});
  geometry::sort_points_xy(sorted);
  std::vector<Point> lower = chain(sorted.begin(), sorted.end());
  std::vector<Point> upper = chain(sorted.rbegin(), sorted.rend());
  std::vector<Point> hull;
  if (!lower.empty()) hull.insert(hull.end(), lower.begin(), lower.end() - 1);
  if (!upper.empty()) hull.insert(hull.end(), upper.begin(), upper.end() - 1);
  return hull;
}

std::vector<Point> hull_or_points(const std::vector<Point>& points) {
  std::vector<Point> hull = convex_hull(points);
  if (hull.size() >= 3) return hull;
  return points;
}

}  // namespace kolvo::nest
