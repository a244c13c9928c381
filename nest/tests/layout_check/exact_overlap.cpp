#include "nest/tests/layout_check/exact_overlap.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kolvo::nest::layout_check {
namespace {

using Int = boost::multiprecision::cpp_int;
using Rational = boost::multiprecision::cpp_rational;
using geometry::Point;

// Every double is an integer times a power of two, so the coordinates of both
// regions, divided by the power of the lowest bit any of them holds, are
// integers; a point where two edges cross has rational coordinates, kept as
// integers over a common positive denominator. Every test below is then exact.
struct Vertex {
  Int x, y;
  double fx = 0, fy = 0;  // the coordinate as given, for quick box tests
};

// x / w, y / w with w > 0.
struct RationalPoint {
  Int x, y, w;
};

struct Box {
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
};

bool boxes_meet(const Box& a, const Box& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

struct Edge {
  const Vertex* from;
  const Vertex* to;
  Box box;
};

// The region's edges, each with the region's interior on its left.
struct ExactRegion {
  std::vector<std::vector<Vertex>> rings;
  std::vector<Edge> edges;
  Box box;
};

// The exponent of the lowest set bit of a finite nonzero double.
int lowest_bit_exponent(double v) {
  int exponent = 0;
  const double mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, 0.5 <= |mantissa| < 1
  const auto whole = static_cast<std::uint64_t>(std::ldexp(std::fabs(mantissa), 53));
  return exponent - 53 + __builtin_ctzll(whole);
}

// v / 2^unit, whole when unit is at most v's lowest bit exponent.
Int scaled(double v, int unit) {
  if (v == 0) return 0;
  int exponent = 0;
  const double mantissa = std::frexp(v, &exponent);
  Int out = static_cast<std::uint64_t>(std::ldexp(std::fabs(mantissa), 53));
  const int shift = exponent - 53 - unit;
  // A right shift drops only bits that are zero.
  if (shift >= 0) {
    out <<= shift;
  } else {
    out >>= -shift;
  }
  return v < 0 ? Int(-out) : out;
}

// Twice the area of the triangle a b c, positive when c lies left of the line from a to b.
Int cross(const Vertex& a, const Vertex& b, const Vertex& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The turning sense of the ring: the sign of its area.
int ring_sense(const std::vector<Vertex>& ring) {
  Int twice_area = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vertex& p = ring[i];
    const Vertex& q = ring[(i + 1) % ring.size()];
    twice_area += p.x * q.y - p.y * q.x;
  }
  return twice_area.sign();
}

ExactRegion exact_region(const Rings& rings, int unit) {
  ExactRegion out;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    std::vector<Vertex> ring;
    for (const Point& p : rings[r]) {
      if (!ring.empty() && ring.back().fx == p.x && ring.back().fy == p.y) continue;
      ring.push_back({scaled(p.x, unit), scaled(p.y, unit), p.x, p.y});
    }
    while (ring.size() > 1 && ring.front().fx == ring.back().fx && ring.front().fy == ring.back().fy) ring.pop_back();
    const int sense = ring.size() >= 3 ? ring_sense(ring) : 0;
    if (sense == 0) {
      // An outline without area leaves the region no interior; a hole without
      // area takes none from it.
      if (r == 0) return {};
      continue;
    }
    // The outline turns counter-clockwise, the holes clockwise: the interior lies left.
    if ((sense > 0) != (r == 0)) std::reverse(ring.begin(), ring.end());
    out.rings.push_back(std::move(ring));
  }
  // The rings no longer move: the edges may point at their vertices.
  for (const std::vector<Vertex>& ring : out.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vertex& p = ring[i];
      const Vertex& q = ring[(i + 1) % ring.size()];
      const Box box{std::fmin(p.fx, q.fx), std::fmin(p.fy, q.fy), std::fmax(p.fx, q.fx), std::fmax(p.fy, q.fy)};
      out.edges.push_back({&p, &q, box});
      out.box = {std::fmin(out.box.min_x, box.min_x), std::fmin(out.box.min_y, box.min_y),
                 std::fmax(out.box.max_x, box.max_x), std::fmax(out.box.max_y, box.max_y)};
    }
  }
  return out;
}

// Where a piece of the other region's boundary lies against the region r:
// outside, inside, or along r's boundary running the same way as r's edge
// there or the other way.
enum class Side { outside, inside, along_same_way, along_other_way };

// The side of the piece with midpoint m, a piece of the other region's edge
// `edge`. No vertex of r lies inside the piece, nor does an edge of r cross
// it, so the whole piece lies where its midpoint does.
Side side_of(const RationalPoint& m, const Edge& edge, const ExactRegion& r) {
  const Int dx = edge.to->x - edge.from->x;
  const Int dy = edge.to->y - edge.from->y;
  bool on_boundary = false;
  int crossings = 0;
  for (const Edge& e : r.edges) {
    const Vertex& a = *e.from;
    const Vertex& b = *e.to;
    const bool a_above = a.y * m.w > m.y;
    const bool b_above = b.y * m.w > m.y;
    if (a_above == b_above && (a_above || (a.y * m.w < m.y && b.y * m.w < m.y))) continue;
    const int o = Int((b.x - a.x) * (m.y - a.y * m.w) - (b.y - a.y) * (m.x - a.x * m.w)).sign();
    if (o == 0 && std::min(a.x, b.x) * m.w <= m.x && m.x <= std::max(a.x, b.x) * m.w) {
      // Both interiors lie on one side when the two edges run the same way.
      if (Int(dx * (b.x - a.x) + dy * (b.y - a.y)).sign() > 0) return Side::along_same_way;
      on_boundary = true;
      continue;
    }
    // A ray from m towards +x crosses e (half-open in y).
    if (a_above != b_above && (b_above ? o > 0 : o < 0)) ++crossings;
  }
  if (on_boundary) return Side::along_other_way;
  return crossings % 2 == 1 ? Side::inside : Side::outside;
}

// Twice the area the boundary pieces of r add to the common region's: the
// pieces of r's edges inside `other`, and, when `count_along` (for one of the
// two regions only), the pieces running along other's boundary the same way.
// Each edge of r is cut where an edge of `other` crosses it or a vertex of
// `other` lies on it; `shares` is set when a piece counts.
Rational boundary_share(const ExactRegion& r, const ExactRegion& other, bool count_along, bool& shares) {
  Rational twice_area = 0;
  for (const Edge& e : r.edges) {
    if (!boxes_meet(e.box, other.box)) continue;
    const Vertex& a = *e.from;
    const Vertex& b = *e.to;
    std::vector<RationalPoint> cuts{{a.x, a.y, 1}, {b.x, b.y, 1}};
    for (const Edge& f : other.edges) {
      if (!boxes_meet(e.box, f.box)) continue;
      const Int o1 = cross(a, b, *f.from);
      const Int o2 = cross(a, b, *f.to);
      if (o1.sign() == 0) cuts.push_back({f.from->x, f.from->y, 1});
      if (o2.sign() == 0) cuts.push_back({f.to->x, f.to->y, 1});
      if (o1.sign() * o2.sign() >= 0) continue;
      const Int o3 = cross(*f.from, *f.to, a);
      const Int o4 = cross(*f.from, *f.to, b);
      if (o3.sign() * o4.sign() >= 0) continue;
      // (b o3 - a o4) / (o3 - o4), the point where the lines cross.
      Int w = o3 - o4;
      RationalPoint p{b.x * o3 - a.x * o4, b.y * o3 - a.y * o4, w};
      if (w.sign() < 0) p = {-p.x, -p.y, -w};
      cuts.push_back(std::move(p));
    }
    // Along the edge by (p - a) . (b - a) / w; the points off the edge's
    // stretch (vertices of `other` on its line beyond its ends) are dropped.
    const Int dx = b.x - a.x;
    const Int dy = b.y - a.y;
    const Int length2 = dx * dx + dy * dy;
    std::vector<std::pair<Rational, std::size_t>> along;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      const RationalPoint& p = cuts[i];
      Rational t((p.x - a.x * p.w) * dx + (p.y - a.y * p.w) * dy, p.w);
      if (t < 0 || t > length2) continue;
      along.emplace_back(std::move(t), i);
    }
    std::sort(along.begin(), along.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k + 1 < along.size(); ++k) {
      if (along[k].first == along[k + 1].first) continue;
      const RationalPoint& p = cuts[along[k].second];
      const RationalPoint& q = cuts[along[k + 1].second];
      const RationalPoint m{p.x * q.w + q.x * p.w, p.y * q.w + q.y * p.w, 2 * p.w * q.w};
      const Side side = side_of(m, e, other);
      if (side == Side::inside || (count_along && side == Side::along_same_way)) {
        shares = true;
        twice_area += Rational(p.x * q.y - p.y * q.x, p.w * q.w);
      }
    }
  }
  return twice_area;
}

}  // namespace

SharedArea exact_shared_area(const Rings& a, const Rings& b) {
  int unit = INT_MAX;
  for (const Rings* region : {&a, &b}) {
    for (const auto& ring : *region) {
      for (const Point& p : ring) {
        for (const double v : {p.x, p.y}) {
          if (!std::isfinite(v)) return {true, NAN};
          if (v != 0) unit = std::min(unit, lowest_bit_exponent(v));
        }
      }
    }
  }
  if (unit == INT_MAX) return {};
  const ExactRegion ra = exact_region(a, unit);
  const ExactRegion rb = exact_region(b, unit);
  if (ra.edges.empty() || rb.edges.empty() || !boxes_meet(ra.box, rb.box)) return {};
  // The common region's boundary, turning with its interior on the left, is
  // made of the pieces of each region's boundary inside the other and of the
  // stretches where both boundaries run the same way (counted once); its area
  // is half the sum of the cross products of its pieces' ends. Where the
  // boundaries run together the other way, or meet at a point, no area lies.
  bool shares = false;
  const Rational twice_area = boundary_share(ra, rb, true, shares) + boundary_share(rb, ra, false, shares);
  if (!shares) return {};
  return {true, std::ldexp(twice_area.convert_to<double>() / 2, 2 * unit)};
}

}  // namespace kolvo::nest::layout_check
