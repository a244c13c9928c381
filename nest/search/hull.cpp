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

namespace {

// The rows' sum of grown_area_bound. Between two consecutive corner heights
// the same edges cross every row, in the same order (the ring is simple), and
// each stretch's ends move linearly with the height; a row's widened length
// is then the span of its stretches plus 2r less each gap's excess over 2r,
// a linear function less convex ones: concave. So the mean of its values at
// the band's two ends, times the band's height, never exceeds its integral.
double rows_bound(const std::vector<Point>& ring, double r) {
  struct Crossing {
    Point from;
    Point to;  // from.y < to.y
  };
  const std::size_t n = ring.size();
  std::vector<Crossing> edges;
  std::vector<double> heights;
  edges.reserve(n);
  heights.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[i + 1 < n ? i + 1 : 0];
    heights.push_back(p.y);
    if (p.y < q.y) edges.push_back({p, q});
    if (q.y < p.y) edges.push_back({q, p});
  }
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  std::sort(edges.begin(), edges.end(), [](const Crossing& a, const Crossing& b) { return a.from.y < b.from.y; });
  auto x_at = [](const Crossing& e, double y) {
    return e.from.x + (e.to.x - e.from.x) * ((y - e.from.y) / (e.to.y - e.from.y));
  };
  // The widened length of a row from its crossings' x, sorted.
  auto row_length = [r](std::vector<double>& xs) {
    std::sort(xs.begin(), xs.end());
    double length = 0;
    std::size_t k = 0;
    while (k + 1 < xs.size()) {
      const double left = xs[k] - r;
      double right = xs[k + 1] + r;
      k += 2;
      while (k + 1 < xs.size() && xs[k] - r <= right) {
        right = std::max(right, xs[k + 1] + r);
        k += 2;
      }
      length += right - left;
    }
    return length;
  };
  std::vector<const Crossing*> active;
  std::vector<double> low, high;
  std::size_t next = 0;
  double area = 0;
  for (std::size_t b = 0; b + 1 < heights.size(); ++b) {
    const double y0 = heights[b], y1 = heights[b + 1];
    std::erase_if(active, [y0](const Crossing* e) { return !(e->to.y > y0); });
    for (; next < edges.size() && edges[next].from.y <= y0; ++next)
      if (edges[next].to.y > y0) active.push_back(&edges[next]);
    low.clear();
    high.clear();
    for (const Crossing* e : active) {
      low.push_back(x_at(*e, y0));
      high.push_back(x_at(*e, y1));
    }
    area += (row_length(low) + row_length(high)) / 2 * (y1 - y0);
  }
  return area;
}

}  // namespace

GrownCover grown_cover(const std::vector<Point>& ring, double r) {
  if (ring.size() < 3 || !(r >= 0) || !std::isfinite(r)) return {};
  for (const Point& p : ring)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  std::vector<Point> turned;
  turned.reserve(ring.size());
  double x0 = ring[0].x, x1 = x0, y0 = ring[0].y, y1 = y0;
  for (const Point& p : ring) {
    turned.push_back({p.y, p.x});
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const double rows = rows_bound(ring, r), columns = rows_bound(turned, r);
  const double caps = 3.14159265358979323846 * r * r;
  // Less a part in a billion for the rounding of the sums; a cover short of
  // the box's by a part in ten million is taken as whole, as the sums of a
  // thousand rows round by about that.
  const double w = x1 - x0, h = y1 - y0;
  const bool within = rows >= (w + 2 * r) * h * (1 - 1e-7) || columns >= (h + 2 * r) * w * (1 - 1e-7);
  return {(std::max(rows, columns) + caps) * (1 - 1e-9), within && w > 0 && h > 0};
}

double grown_area_bound(const std::vector<Point>& ring, double r) { return grown_cover(ring, r).area; }

}  // namespace kolvo::nest
