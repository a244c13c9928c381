#include "nest/search/no_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/triangulate.h"
#include "nest/search/hull.h"

namespace kolvo::nest {
namespace {

double signed_area(const Ring& ring) {
  double a = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

double cross(const Point& o, const Point& a, const Point& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the counter-clockwise ring turns left (or goes straight) at every
// corner, within a tolerance scaled by its edges.
bool convex(const Ring& ring) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = ring[(i + n - 1) % n];
    const Point& b = ring[i];
    const Point& c = ring[(i + 1) % n];
    const double scale = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y);
    if (cross(a, b, c) < -1e-12 * scale) return false;
  }
  return true;
}

// The two counter-clockwise pieces joined along an edge they share (a's edge
// from a[i] to a[i + 1] is b's from b[j + 1] to b[j]), when the join is convex.
std::optional<Ring> joined(const Ring& a, const Ring& b) {
  const std::size_t n = a.size(), m = b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = a[i];
    const Point& q = a[(i + 1) % n];
    for (std::size_t j = 0; j < m; ++j) {
      if (!(b[j] == q && b[(j + 1) % m] == p)) continue;
      // a from a[i + 1] round to a[i], then b's corners strictly between
      // b[j + 1] and b[j].
      Ring r;
      for (std::size_t k = 0; k < n; ++k) r.push_back(a[(i + 1 + k) % n]);
      for (std::size_t k = 2; k < m; ++k) r.push_back(b[(j + k) % m]);
      if (!convex(r)) return std::nullopt;
      return r;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Ring>> convex_pieces(const Ring& ring) {
  const double area = signed_area(ring);
  if (ring.size() < 3 || !(std::fabs(area) > 0) || !std::isfinite(area)) return std::nullopt;
  Ring outer = ring;
  if (area < 0) std::reverse(outer.begin(), outer.end());
  std::vector<Ring> pieces;
  double covered = 0;
  for (const geometry::Triangle& t : geometry::triangulate(outer, {})) {
    pieces.push_back({t.a, t.b, t.c});
    covered += signed_area(pieces.back());
  }
  // A ring the ears could not all be cut from leaves area uncovered.
  if (!(std::fabs(covered - std::fabs(area)) <= 1e-9 * std::fabs(area))) return std::nullopt;
  // Neighbours joined while the join stays convex (bounded: each join
  // removes a piece).
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < pieces.size() && !merged; ++a)
      for (std::size_t b = a + 1; b < pieces.size() && !merged; ++b) {
        std::optional<Ring> r = joined(pieces[a], pieces[b]);
        if (!r) continue;
        pieces[a] = std::move(*r);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
      }
  }
  return pieces;
}

std::optional<std::vector<Ring>> no_fit_polygon(const Ring& fixed, const Ring& moving) {
  const std::optional<std::vector<Ring>> a = convex_pieces(fixed), b = convex_pieces(moving);
  if (!a || !b) return std::nullopt;
  return no_fit_polygon_of_pieces(*a, *b);
}

std::optional<std::vector<Ring>> no_fit_polygon_of_pieces(const std::vector<Ring>& fixed,
                                                          const std::vector<Ring>& moving) {
  std::vector<geometry::Polygon> sums;
  Ring differences;
  for (const Ring& p : fixed)
    for (const Ring& q : moving) {
      differences.clear();
      for (const Point& u : p)
        for (const Point& v : q) differences.push_back({u.x - v.x, u.y - v.y});
      Ring hull = convex_hull(differences);
      if (hull.size() < 3) continue;
      auto polygon = geometry::Polygon::create(std::move(hull));
      if (!polygon) return std::nullopt;
      sums.push_back(std::move(*polygon));
    }
  auto united = geometry::polygon_union(sums, {});
  if (!united) return std::nullopt;
  std::vector<Ring> rings;
  for (const geometry::Polygon& r : united->polygons()) rings.push_back(r.vertices());
  if (rings.empty()) return std::nullopt;
  return rings;
}

NoFitBands::NoFitBands(const std::vector<Ring>& rings) {
  for (const Ring& r : rings)
    for (const Point& p : r) {
      box_.min_x = std::fmin(box_.min_x, p.x);
      box_.min_y = std::fmin(box_.min_y, p.y);
      box_.max_x = std::fmax(box_.max_x, p.x);
      box_.max_y = std::fmax(box_.max_y, p.y);
    }
  const double height = box_.max_y - box_.min_y, width = box_.max_x - box_.min_x;
  if (!(height > 0) || !(width > 0)) return;
  margin_ = kNoFitSure * std::fmax(width, height);
  bands_.resize(kBands);
  per_unit_ = static_cast<double>(kBands) / height;
  // Each band holds its edges grown by the margin along y, so that every
  // edge within the margin of a point is in the point's band.
  for (const Ring& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Point& p = r[i];
      const Point& q = r[(i + 1) % r.size()];
      const std::size_t lo = band_of(std::fmin(p.y, q.y) - margin_);
      const std::size_t hi = band_of(std::fmax(p.y, q.y) + margin_);
      for (std::size_t k = lo; k <= hi; ++k) bands_[k].push_back({p, q});
    }
}

std::size_t NoFitBands::band_of(double y) const {
  const double b = (y - box_.min_y) * per_unit_;
  if (!(b > 0)) return 0;
  return b >= static_cast<double>(kBands) ? kBands - 1 : static_cast<std::size_t>(b);
}

NoFitBands::Verdict NoFitBands::at(double x, double y) const {
  if (bands_.empty()) return Verdict::Near;
  if (x < box_.min_x - margin_ || x > box_.max_x + margin_ || y < box_.min_y - margin_ || y > box_.max_y + margin_)
    return Verdict::Outside;
  // A NaN offset is near nothing and inside nothing: it falls to the exact test.
  if (std::isnan(x) || std::isnan(y)) return Verdict::Near;
  bool inside = false;
  const double m2 = margin_ * margin_;
  for (const Edge& e : bands_[band_of(y)]) {
    const double ex = e.to.x - e.from.x, ey = e.to.y - e.from.y;
    const double px = x - e.from.x, py = y - e.from.y;
    const double length2 = ex * ex + ey * ey;
    double t = length2 > 0 ? (px * ex + py * ey) / length2 : 0.0;
    t = t < 0 ? 0.0 : (t > 1 ? 1.0 : t);
    const double cx = px - t * ex, cy = py - t * ey;
    if (!(cx * cx + cy * cy > m2)) return Verdict::Near;
    // A ray towards +x crosses the edge (half-open in y).
    if ((y < e.from.y) != (y < e.to.y)) {
      const double xc = e.to.x + (y - e.to.y) * (e.from.x - e.to.x) / (e.from.y - e.to.y);
      if (x < xc) inside = !inside;
    }
  }
  return inside ? Verdict::Inside : Verdict::Outside;
}

}  // namespace kolvo::nest
