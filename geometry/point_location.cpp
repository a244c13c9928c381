#include "geometry/point_location.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/box_grid.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {
namespace {

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Crossings of the rightward ray from p with the straight edge a -> b: +1 for
// an upward crossing with p left of the edge, -1 for a downward one.
std::int32_t line_crossing(Point a, Point b, Point p) {
  if (a.y <= p.y) {
    if (b.y > p.y && (p.x - a.x) * (b.y - a.y) < (p.y - a.y) * (b.x - a.x)) return 1;
  } else {
    if (b.y <= p.y && (p.x - a.x) * (b.y - a.y) > (p.y - a.y) * (b.x - a.x)) return -1;
  }
  return 0;
}

// The same for an arc, cut at its top and bottom into pieces monotone in y.
std::int32_t arc_crossing(const EdgeSegment& arc, Point a, Point b, Point p) {
  const Point c = arc.centre;
  const double r = arc.radius;
  const double dy = p.y - c.y;
  if (std::fabs(dy) > r + 1e-9) return 0;
  struct Break {
    double t;
    double y;
  };
  Break breaks[4];
  int count = 0;
  breaks[count++] = {0.0, a.y};
  const double span = std::fabs(arc.sweep);
  for (const auto& [angle, y] : {std::pair{std::numbers::pi / 2, c.y + r}, std::pair{-std::numbers::pi / 2, c.y - r}}) {
    const double delta = reduce_angle(arc.sweep > 0 ? angle - arc.start_angle : arc.start_angle - angle);
    const double t = delta / span;
    if (t > 0 && t < 1) breaks[count++] = {t, y};
  }
  breaks[count++] = {1.0, b.y};
  if (count == 4 && breaks[2].t < breaks[1].t) std::swap(breaks[1], breaks[2]);
  const double w = std::sqrt(std::fmax(r * r - dy * dy, 0.0));
  std::int32_t total = 0;
  for (int k = 0; k + 1 < count; ++k) {
    const Break& b0 = breaks[k];
    const Break& b1 = breaks[k + 1];
    const double mid_angle = arc.start_angle + arc.sweep * (b0.t + b1.t) / 2;
    const double x = std::cos(mid_angle) >= 0 ? c.x + w : c.x - w;
    if (!(p.x < x)) continue;
    if (b0.y <= p.y) {
      if (b1.y > p.y) total += 1;
    } else if (b1.y <= p.y) {
      total -= 1;
    }
  }
  return total;
}

// Is p within 1e-9 of the segment a -> b?
bool is_on_segment(Point a, Point b, Point p) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double len2 = ex * ex + ey * ey;
  const double wx = p.x - a.x, wy = p.y - a.y;
  if (len2 < 1e-18) return wx * wx + wy * wy < 1e-18;
  const double c = cross(wx, wy, ex, ey);
  if (c * c > 1e-18 * len2) return false;
  const double along = wx * ex + wy * ey;
  return -1e-9 <= along && along <= len2 + 1e-9;
}

bool is_on_arc(const EdgeSegment& arc, Point a, Point b, Point p) {
  const Point c = arc.centre;
  const double r = arc.radius;
  const double px = p.x - c.x, py = p.y - c.y;
  const double d2 = px * px + py * py;
  if (std::fabs(d2 - r * r) > 2e-9 * r) return false;
  const double ax = a.x - c.x, ay = a.y - c.y, bx = b.x - c.x, by = b.y - c.y;
  const double A = cross(ax, ay, px, py);
  const double B = cross(px, py, bx, by);
  if (std::sqrt((ax * ax + ay * ay) * d2) * 1e-6 >= std::fabs(A) ||
      std::sqrt((bx * bx + by * by) * d2) * 1e-6 >= std::fabs(B)) {
    // Along the start or end radius the cross products say nothing: go by angle.
    const double theta = std::atan2(py, px);
    const double delta = reduce_angle(arc.sweep > 0 ? theta - arc.start_angle : arc.start_angle - theta);
    return delta <= std::fabs(arc.sweep) + 1e-9;
  }
  const double a1 = arc.sweep > 0 ? A : -A;
  const double b1 = arc.sweep > 0 ? B : -B;
  if (std::fabs(arc.sweep) <= std::numbers::pi) return a1 > 0 && b1 > 0;
  return a1 > 0 || b1 > 0;
}

// Whether the straight edge a -> b neither holds p (is_on_segment) nor
// crosses the rightward ray from p (line_crossing), told from the edge's
// extent in y alone: p lies more than kBeyond above or below it. The boundary
// test reaches 1e-9 across the edge and 1e-9 / length beyond its ends, so an
// edge shorter than kShortEdge (in |dx| + |dy|) is never passed over. A probe
// among the long outlines of a board meets few edges at its height, and the
// test of a point then costs a comparison for most of them.
constexpr double kBeyond = 1e-5;
constexpr double kShortEdge = 1e-3;
bool passes_by(Point a, Point b, Point p) {
  const double low = a.y < b.y ? a.y : b.y;
  const double high = a.y < b.y ? b.y : a.y;
  if (!(p.y < low - kBeyond || p.y > high + kBeyond)) return false;
  return std::fabs(b.x - a.x) + std::fabs(b.y - a.y) >= kShortEdge;
}

}  // namespace

std::int32_t winding_number(const Polygon& polygon, Point p) {
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  const std::size_t n = v.size();
  std::int32_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = v[i], b = v[(i + 1) % n];
    if (i < segments.size() && segments[i].is_arc()) {
      total += arc_crossing(segments[i], a, b, p);
    } else {
      total += line_crossing(a, b, p);
    }
  }
  return total;
}

namespace {

// Edge i of the ring met by p: true when it holds p, else its crossings of
// the rightward ray from p added to `total`.
bool meet_edge(const std::vector<Point>& v, const std::vector<EdgeSegment>& segments, std::size_t i, Point p,
               std::int32_t& total) {
  const Point a = v[i], b = v[(i + 1) % v.size()];
  if (i < segments.size() && segments[i].is_arc()) {
    if (is_on_arc(segments[i], a, b, p)) return true;
    total += arc_crossing(segments[i], a, b, p);
  } else if (!passes_by(a, b, p)) {
    if (is_on_segment(a, b, p)) return true;
    total += line_crossing(a, b, p);
  }
  return false;
}

}  // namespace

// One pass over the edges: a point on any edge is on the boundary, whatever
// the crossings of the edges before it summed to.
Location locate_point(const Polygon& polygon, double x, double y) {
  const Point p{x, y};
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  std::int32_t total = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (meet_edge(v, segments, i, p, total)) return Location::OnBoundary;
  return total == 0 ? Location::Outside : Location::Inside;
}

namespace {

// Fewer edges than this are met one by one: the bands would cost more to
// build than they save.
constexpr std::size_t kBandedEdges = 16;
constexpr std::size_t kMostBands = 1024;
// The most band entries an edge may take on average.
constexpr std::size_t kBandEntriesPerEdge = 8;

}  // namespace

PointLocator::PointLocator(const Polygon& polygon) : polygon_(&polygon) {
  const auto& v = polygon.vertices();
  const auto& segments = polygon.segments();
  const std::size_t n = v.size();
  const Rect& box = polygon.bounds();
  const double height = box.max_y - box.min_y;
  if (n < kBandedEdges || n > std::numeric_limits<std::uint32_t>::max() / kBandEntriesPerEdge ||
      !std::isfinite(box.min_y) || !(height > 0) || !std::isfinite(height))
    return;
  bands_ = std::min(kMostBands, n / 2);
  min_y_ = box.min_y;
  band_height_ = height / static_cast<double>(bands_);
  // Every edge that may hold or cross a point goes to the band of the point's
  // height: its extent in y grown by twice passes_by's reach, so the band's
  // rounding never leaves out one that the test would meet. Arcs and very
  // short edges reach further and are met by every point.
  std::vector<std::pair<std::size_t, std::size_t>> spans(n);
  std::size_t entries = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = v[i], b = v[(i + 1) % n];
    const bool arc = i < segments.size() && segments[i].is_arc();
    const double reach = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
    if (arc || !(reach >= kShortEdge) || !std::isfinite(reach)) {
      everywhere_.push_back(static_cast<std::uint32_t>(i));
      spans[i] = {1, 0};
      continue;
    }
    spans[i] = {band_of(std::fmin(a.y, b.y) - 2 * kBeyond), band_of(std::fmax(a.y, b.y) + 2 * kBeyond)};
    entries += spans[i].second - spans[i].first + 1;
  }
  // Edges that each run through many bands (a ring of tall zigzags) would make
  // the bands cost more memory than the edges: such a ring is walked whole.
  if (entries > kBandEntriesPerEdge * n) {
    bands_ = 0;
    everywhere_.clear();
    return;
  }
  std::vector<std::uint32_t> counts(bands_ + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = spans[i].first; k <= spans[i].second; ++k) ++counts[k + 1];
  for (std::size_t k = 0; k < bands_; ++k) counts[k + 1] += counts[k];
  starts_ = counts;
  band_edges_.resize(counts[bands_]);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = spans[i].first; k <= spans[i].second; ++k)
      band_edges_[counts[k]++] = static_cast<std::uint32_t>(i);
}

std::size_t PointLocator::band_of(double y) const {
  const double t = (y - min_y_) / band_height_;
  if (!(t > 0)) return 0;
  if (t >= static_cast<double>(bands_)) return bands_ - 1;
  return static_cast<std::size_t>(t);
}

Location PointLocator::locate(double x, double y) const {
  if (bands_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return locate_point(*polygon_, x, y);
  const Point p{x, y};
  const auto& v = polygon_->vertices();
  const auto& segments = polygon_->segments();
  std::int32_t total = 0;
  for (const std::uint32_t i : everywhere_)
    if (meet_edge(v, segments, i, p, total)) return Location::OnBoundary;
  const std::size_t band = band_of(y);
  for (std::uint32_t k = starts_[band]; k < starts_[band + 1]; ++k)
    if (meet_edge(v, segments, band_edges_[k], p, total)) return Location::OnBoundary;
  return total == 0 ? Location::Outside : Location::Inside;
}

Location locate_point(const PolygonSet& set, double x, double y) {
  const Point p{x, y};
  const auto& rings = set.polygons();
  const BoxGrid& grid = set.grid();
  bool on_boundary = false;
  grid.for_each_candidate(x, y, rings.size(), [&](std::uint32_t id) {
    if (on_boundary) return;
    const auto& v = rings[id].vertices();
    for (std::size_t i = 0; i < v.size() && !on_boundary; ++i) {
      const Point a = v[i], b = v[(i + 1) % v.size()];
      on_boundary = !passes_by(a, b, p) && is_on_segment(a, b, p);
    }
  });
  if (on_boundary) return Location::OnBoundary;
  std::int64_t sum = 0;
  grid.for_each_candidate(x, y, rings.size(), [&](std::uint32_t id) { sum += winding_number(rings[id], p); });
  return sum % 2 != 0 ? Location::Inside : Location::Outside;
}

std::vector<PolygonSet> regions(const PolygonSet& set) {
  const auto& rings = set.polygons();
  if (rings.empty()) return {};
  std::vector<Polygon> outers;
  for (const Polygon& ring : rings) {
    if (ring.signed_area() > 0) outers.push_back(ring.clone());
  }
  if (outers.size() < 2) {
    std::vector<PolygonSet> whole;
    whole.push_back(set.clone());
    return whole;
  }
  const BoxGrid grid = BoxGrid::build(outers);
  std::vector<std::vector<Polygon>> groups(outers.size());
  for (std::size_t i = 0; i < outers.size(); ++i) groups[i].push_back(outers[i].clone());
  for (const Polygon& hole : rings) {
    if (!(hole.signed_area() < 0)) continue;
    const Point q = hole.vertices()[0];
    std::uint32_t best = BoxGrid::kNone;
    grid.for_each_candidate(q.x, q.y, outers.size(), [&](std::uint32_t id) {
      if (locate_point(outers[id], q.x, q.y) == Location::Outside) return;
      const double area = outers[id].signed_area();
      if (best == BoxGrid::kNone || area < outers[best].signed_area() ||
          (area == outers[best].signed_area() && id < best)) {
        best = id;
      }
    });
    if (best != BoxGrid::kNone) groups[best].push_back(hole.clone());
  }
  std::vector<PolygonSet> result;
  result.reserve(groups.size());
  for (auto& group : groups) result.push_back(PolygonSet::create(std::move(group)));
  return result;
}

}  // namespace kolvo::geometry
