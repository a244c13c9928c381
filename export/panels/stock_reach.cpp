#include "export/panels/stock_reach.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/numeric.h"
#include "geometry/point_location.h"

namespace kolvo::exporting {

namespace {

using geometry::Location;
using geometry::Point;

// Probes of a ray of the given length: ceil(2 x length) in the 32-bit range
// (NaN as 0), at least one.
std::int64_t probe_count(double length) {
  return std::max<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(2.0 * length)), 1);
}

bool covers(const geometry::PolygonSet& set, Point q) {
  const geometry::Rect& box = set.bounds();
  if (!(q.x >= box.min_x && q.x <= box.max_x && q.y >= box.min_y && q.y <= box.max_y)) return false;
  return geometry::locate_point(set, q.x, q.y) != Location::Outside;
}

bool off_board(Point q, const PanelContext& panel) {
  return q.x < 0.0 || q.y < 0.0 || q.x > panel.board_w || q.y > panel.board_l;
}

enum class Reach : std::uint8_t { Reached, Blocked };

// The first ray: the holding stock within twice the cutter, or the board edge.
// Leaving the board without edge stock ends the test.
std::optional<Reach> stock_ray(Point p, Point n, const PanelContext& panel) {
  const double length = panel.twice_cutter;
  const std::int64_t k = probe_count(length);
  for (std::int64_t i = 1; i <= k; ++i) {
    const double s = static_cast<double>(i) * length / static_cast<double>(k);
    const Point q{p.x + s * n.x, p.y + s * n.y};
    if (off_board(q, panel)) return panel.edge_stock ? Reach::Reached : Reach::Blocked;
    if (covers(panel.stock, q)) return Reach::Reached;
  }
  return std::nullopt;
}

// The second ray, half as long again, to the host area of a web window; the
// board's bounds do not apply to it.
bool window_ray(Point p, Point n, const PanelContext& panel) {
  if (panel.window_hosts.empty()) return false;
  const double length = 1.5 * panel.twice_cutter;
  const std::int64_t k = probe_count(length);
  for (std::int64_t j = 1; j <= k; ++j) {
    const double s = length * static_cast<double>(j) / static_cast<double>(k);
    if (covers(panel.window_hosts, Point{p.x + s * n.x, p.y + s * n.y})) return true;
  }
  return false;
}

bool inside(const geometry::PointLocator& part, Point q) { return part.locate(q.x, q.y) == Location::Inside; }

// How far from b along u the part stays away, probing every half millimetre
// short of `reach`; `reach` when it never comes nearer.
double free_span(const geometry::PointLocator& part, Point b, Point u, double reach) {
  for (std::int64_t j = 1;; ++j) {
    const double s = 0.5 * static_cast<double>(j);
    if (!(s < reach)) return reach;
    if (inside(part, Point{b.x + s * u.x, b.y + s * u.y})) return s;
  }
}

// The way out: nothing of the part straight out within 5 d, and at d + 0.5 out
// a free span across of at least 5 d, both ways together.
bool clear_way_out(const geometry::PointLocator& part, Point p, Point n, double d) {
  const double reach = 5.0 * d;
  for (std::int64_t j = 1;; ++j) {
    const double s = 0.5 * static_cast<double>(j);
    if (!(s <= reach)) break;
    if (inside(part, Point{p.x + s * n.x, p.y + s * n.y})) return false;
  }
  if (reach <= 0.5) return reach + reach >= reach;  // both spans are the whole reach
  const Point b{p.x + (d + 0.5) * n.x, p.y + (d + 0.5) * n.y};
  const double left = free_span(part, b, Point{-n.y, n.x}, reach);
  const double right = free_span(part, b, Point{n.y, -n.x}, reach);
  return left + right >= reach;
}

}  // namespace

bool reaches_stock(const geometry::Polygon& part, double x, double y, double nx, double ny, double d,
                   const PanelContext& panel) {
  if (!std::isfinite(d)) return false;
  const Point p{x, y};
  const Point n{nx, ny};
  const std::optional<Reach> first = stock_ray(p, n, panel);
  if (first == Reach::Blocked) return false;
  if (!first && !window_ray(p, n, panel)) return false;
  // The way out probes the part some 30 d times: its edges are sorted by
  // height once for them.
  return clear_way_out(geometry::PointLocator(part), p, n, d);
}

}  // namespace kolvo::exporting
