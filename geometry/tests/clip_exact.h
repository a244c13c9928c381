// An exact validity check of a clip result's rings, for results whose
// features lie below what Boost.Geometry resolves: Boost 1.74 rescales its
// relate and self-turn input so that the extent spans 1e7 integer steps, so
// vertices and edges closer than extent/1e7 (vertices 1e-9 apart at scale 1,
// crossing points of lattice edges at 1e3) can be merged or moved across each
// other and judged crossing, or touching where they do not. Here every sign is
// exact: orientations of three doubles are computed in double where the
// rounding cannot change the sign and in integer arithmetic where it could
// (rational for the rare points between vertices).
//
// The check (each ring a polyline of doubles; arcs flattened by the caller):
// no two edges cross or overlap along a stretch, no ring touches itself, every
// hole's innermost enclosing ring is an outer ring, no outer ring's is one,
// and the rings of each polygon (an outer ring with its holes) touch one
// another without closing a cycle, which would cut its interior apart.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/point.h"

namespace kolvo::geometry::testing {

using Rational = boost::multiprecision::cpp_rational;

struct RationalPoint {
  Rational x, y;
};

inline RationalPoint exact(Point p) { return {Rational(p.x), Rational(p.y)}; }

inline int sign_of(const Rational& v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Sign of (b − a) × (c − a): +1 when c lies left of a→b.
inline int exact_orientation(const RationalPoint& a, const RationalPoint& b, const RationalPoint& c) {
  return sign_of((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

inline int exact_orientation(Point a, Point b, Point c) {
  const double l = (b.x - a.x) * (c.y - a.y);
  const double r = (b.y - a.y) * (c.x - a.x);
  const double det = l - r;
  // Shewchuk's bound for this form is about 3.3e-16 (|l| + |r|); a wider one
  // only sends a few more cases to the rational path.
  if (std::fabs(det) > 1e-15 * (std::fabs(l) + std::fabs(r))) return det > 0 ? 1 : -1;
  // Each double is an integer times a power of two: as integers over the
  // smallest of those powers the expression is exact.
  const double v[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
  std::int64_t mantissa[6];
  int exponent[6];
  int lowest = std::numeric_limits<int>::max();
  for (int i = 0; i < 6; ++i) {
    int e = 0;
    const double f = std::frexp(v[i], &e);
    mantissa[i] = static_cast<std::int64_t>(std::ldexp(f, 53));
    exponent[i] = e - 53;
    if (mantissa[i] != 0) lowest = std::min(lowest, exponent[i]);
  }
  boost::multiprecision::cpp_int n[6];
  for (int i = 0; i < 6; ++i) {
    n[i] = mantissa[i];
    if (mantissa[i] != 0) n[i] <<= exponent[i] - lowest;
  }
  const boost::multiprecision::cpp_int d = (n[2] - n[0]) * (n[5] - n[1]) - (n[3] - n[1]) * (n[4] - n[0]);
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

// p within the closed box of a and b (exact: comparisons of doubles).
inline bool in_box(Point p, Point a, Point b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

enum class Where { Outside, Inside, Boundary };

// Where p lies relative to the closed ring (winding number, signs exact).
template <typename P>
Where where_in_ring(const P& p, const std::vector<Point>& ring) {
  auto rp = [](Point q) {
    if constexpr (std::is_same_v<P, Point>) {
      return q;
    } else {
      return exact(q);
    }
  };
  int w = 0;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = ring[i];
    const Point b = ring[(i + 1) % n];
    const int o = exact_orientation(rp(a), rp(b), p);
    const bool a_below = rp(a).y <= p.y;
    const bool b_below = rp(b).y <= p.y;
    if (o == 0 && std::min(rp(a).x, rp(b).x) <= p.x && p.x <= std::max(rp(a).x, rp(b).x) &&
        std::min(rp(a).y, rp(b).y) <= p.y && p.y <= std::max(rp(a).y, rp(b).y)) {
      return Where::Boundary;
    }
    if (a_below && !b_below && o > 0) ++w;
    if (!a_below && b_below && o < 0) --w;
  }
  return w != 0 ? Where::Inside : Where::Outside;
}

inline std::string describe_point(Point p) {
  std::ostringstream out;
  out.precision(17);
  out << "(" << p.x << ", " << p.y << ")";
  return out.str();
}

// Empty when the rings form a valid set of polygons; otherwise what is wrong.
// Positive signed area marks an outer ring, negative a hole. `most_meeting`,
// when given, receives the largest number of rings meeting at one point.
inline std::string exact_ring_problem(const std::vector<std::vector<Point>>& input_rings,
                                      std::size_t* most_meeting = nullptr) {
  if (most_meeting != nullptr) *most_meeting = 0;
  std::vector<std::vector<Point>> rings;
  for (const auto& r : input_rings) {
    std::vector<Point> v;
    for (const Point& p : r) {
      if (v.empty() || !(v.back() == p)) v.push_back(p);
    }
    while (v.size() > 1 && v.front() == v.back()) v.pop_back();
    if (v.size() < 3) return "a ring of fewer than three points";
    rings.push_back(std::move(v));
  }
  const std::size_t nr = rings.size();
  std::vector<double> areas(nr, 0.0);
  for (std::size_t r = 0; r < nr; ++r) {
    const auto& v = rings[r];
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Point a = v[i], b = v[(i + 1) % v.size()];
      areas[r] += (a.x - v[0].x) * (b.y - v[0].y) - (b.x - v[0].x) * (a.y - v[0].y);
    }
  }

  struct Seg {
    Point a, b;
    std::uint32_t ring, index;
    double xmin() const { return std::min(a.x, b.x); }
  };
  std::vector<Seg> segs;
  for (std::size_t r = 0; r < nr; ++r) {
    const auto& v = rings[r];
    for (std::size_t i = 0; i < v.size(); ++i) {
      segs.push_back({v[i], v[(i + 1) % v.size()], static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(i)});
    }
  }
  std::sort(segs.begin(), segs.end(), [](const Seg& s, const Seg& t) { return s.xmin() < t.xmin(); });
  // touches between different rings: (ring, ring, point)
  std::set<std::tuple<std::uint32_t, std::uint32_t, double, double>> touches;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    const double s_xmax = std::max(s.a.x, s.b.x);
    const double s_ymin = std::min(s.a.y, s.b.y), s_ymax = std::max(s.a.y, s.b.y);
    for (std::size_t j = i + 1; j < segs.size() && segs[j].xmin() <= s_xmax; ++j) {
      const Seg& t = segs[j];
      if (std::max(t.a.y, t.b.y) < s_ymin || std::min(t.a.y, t.b.y) > s_ymax) continue;
      const bool same_ring = s.ring == t.ring;
      const std::size_t len = rings[s.ring].size();
      const bool adjacent =
          same_ring && ((s.index + 1) % len == t.index || (t.index + 1) % len == s.index);
      const int o1 = exact_orientation(s.a, s.b, t.a);
      const int o2 = exact_orientation(s.a, s.b, t.b);
      const int o3 = exact_orientation(t.a, t.b, s.a);
      const int o4 = exact_orientation(t.a, t.b, s.b);
      if (o1 * o2 < 0 && o3 * o4 < 0) {
        return std::string(same_ring ? "a ring crosses itself" : "two rings cross") + " between " +
               describe_point(s.a) + "–" + describe_point(s.b) + " and " + describe_point(t.a) + "–" +
               describe_point(t.b);
      }
      if (o1 == 0 && o2 == 0) {
        // collinear: overlapping along a stretch, or meeting at one point
        const bool by_x = s.a.x != s.b.x;
        auto key = [by_x](Point p) { return by_x ? p.x : p.y; };
        const double lo = std::max(std::min(key(s.a), key(s.b)), std::min(key(t.a), key(t.b)));
        const double hi = std::min(std::max(key(s.a), key(s.b)), std::max(key(t.a), key(t.b)));
        if (lo < hi) {
          return std::string(adjacent ? "a ring doubles back" : "edges overlap") + " along " + describe_point(s.a) +
                 "–" + describe_point(s.b) + " and " + describe_point(t.a) + "–" + describe_point(t.b);
        }
      }
      // touches: an end of one segment on the other
      std::vector<Point> at;
      if (o1 == 0 && in_box(t.a, s.a, s.b)) at.push_back(t.a);
      if (o2 == 0 && in_box(t.b, s.a, s.b)) at.push_back(t.b);
      if (o3 == 0 && in_box(s.a, t.a, t.b)) at.push_back(s.a);
      if (o4 == 0 && in_box(s.b, t.a, t.b)) at.push_back(s.b);
      for (const Point& p : at) {
        if (same_ring) {
          // adjacent edges share their common vertex, which is no touch
          if (adjacent && ((p == s.a && p == t.b) || (p == s.b && p == t.a))) continue;
          // edges one apart meet at a vertex only through both of its edges;
          // any other meeting is the ring touching itself
          return "a ring touches itself at " + describe_point(p);
        }
        touches.insert({std::min(s.ring, t.ring), std::max(s.ring, t.ring), p.x, p.y});
      }
    }
  }

  // Nesting: the innermost ring enclosing each ring (no two rings cross or
  // overlap now, so one point of a ring off the other's boundary decides).
  auto inside = [&](std::size_t a, std::size_t b) {
    for (const Point& p : rings[a]) {
      const Where w = where_in_ring(p, rings[b]);
      if (w != Where::Boundary) return w == Where::Inside;
    }
    // every vertex on b: points along a's edges
    const auto& v = rings[a];
    for (int d : {2, 3, 5}) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        const RationalPoint p = exact(v[i]);
        const RationalPoint q = exact(v[(i + 1) % v.size()]);
        const RationalPoint m{p.x + (q.x - p.x) / d, p.y + (q.y - p.y) / d};
        const Where w = where_in_ring(m, rings[b]);
        if (w != Where::Boundary) return w == Where::Inside;
      }
    }
    return false;
  };
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  for (const auto& v : rings) {
    Box b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (const Point& p : v) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    boxes.push_back(b);
  }
  std::vector<std::optional<std::size_t>> parent(nr);
  for (std::size_t a = 0; a < nr; ++a) {
    for (std::size_t b = 0; b < nr; ++b) {
      if (a == b || std::fabs(areas[b]) < std::fabs(areas[a])) continue;
      const Box &ia = boxes[a], &ib = boxes[b];
      if (ia.x0 < ib.x0 || ia.y0 < ib.y0 || ia.x1 > ib.x1 || ia.y1 > ib.y1) continue;
      if (parent[a] && std::fabs(areas[*parent[a]]) <= std::fabs(areas[b])) continue;
      if (inside(a, b)) parent[a] = b;
    }
  }
  for (std::size_t a = 0; a < nr; ++a) {
    const bool hole = areas[a] < 0;
    const bool in_outer = parent[a] && areas[*parent[a]] > 0;
    if (hole && !in_outer) {
      return "a hole at " + describe_point(rings[a][0]) + (parent[a] ? " lies inside another hole" : " lies in no outer ring");
    }
    if (!hole && in_outer) return "an outer ring at " + describe_point(rings[a][0]) + " lies inside another outer ring";
  }

  // Where rings meet, the set's winding number must be 0 or 1 in every sector
  // between their edges: two rings can pass through each other at a common
  // point with no edge crossing. Just counter-clockwise of each edge leaving
  // the point it is that of the rings away from it plus, per ring through it,
  // 1 left of that ring's way through (1 less everywhere for a clockwise
  // ring). Directions are the edges' far ends, so every sign is exact.
  {
    std::map<std::pair<double, double>, std::set<std::uint32_t>> rings_at;
    for (const auto& t : touches) {
      auto& at = rings_at[{std::get<2>(t), std::get<3>(t)}];
      at.insert({std::get<0>(t), std::get<1>(t)});
      if (most_meeting != nullptr) *most_meeting = std::max(*most_meeting, at.size());
    }
    struct Pass {
      Point in, out;  // the previous and the next point
      bool clockwise;
    };
    for (const auto& [at, unused] : rings_at) {
      const Point v{at.first, at.second};
      // the half-turn a direction lies in, counting from the positive x axis
      auto half = [&](Point d) { return d.y > v.y || (d.y == v.y && d.x > v.x) ? 0 : 1; };
      auto before = [&](Point a, Point b) {
        return half(a) != half(b) ? half(a) < half(b) : exact_orientation(v, a, b) > 0;
      };
      auto same = [&](Point a, Point b) { return half(a) == half(b) && exact_orientation(v, a, b) == 0; };
      // just counter-clockwise of d lies strictly inside the turn from `from` to `to`
      auto just_after_within = [&](Point from, Point to, Point d) {
        if (same(d, from)) return !same(from, to);
        if (same(d, to)) return false;
        if (before(from, to)) return before(from, d) && before(d, to);
        return before(from, d) || before(d, to);
      };
      std::vector<Pass> passes;
      int away = 0;
      for (std::size_t r = 0; r < nr; ++r) {
        const auto& ring = rings[r];
        const std::size_t n = ring.size();
        bool through = false;
        for (std::size_t i = 0; i < n; ++i) {
          const Point a = ring[i], b = ring[(i + 1) % n];
          if (b == v) {
            passes.push_back({a, ring[(i + 2) % n], areas[r] < 0});
            through = true;
          } else if (!(a == v) && in_box(v, a, b) && exact_orientation(a, b, v) == 0) {
            passes.push_back({a, b, areas[r] < 0});
            through = true;
          }
        }
        if (!through && where_in_ring(v, ring) == Where::Inside) away += areas[r] > 0 ? 1 : -1;
      }
      for (const Pass& leaving : passes) {
        for (const Point d : {leaving.in, leaving.out}) {
          int w = away;
          for (const Pass& p : passes) w += (just_after_within(p.out, p.in, d) ? 1 : 0) - (p.clockwise ? 1 : 0);
          if (w < 0 || w > 1) {
            return "rings pass through each other at " + describe_point(v) + " (winding number " +
                   std::to_string(w) + " beside it)";
          }
        }
      }
    }
  }

  // Each polygon's rings touch without a cycle: rings and touch points as a
  // graph, one edge per ring at a point.
  auto group = [&](std::size_t r) { return areas[r] > 0 ? r : *parent[r]; };
  std::map<std::pair<double, double>, std::size_t> point_ids;
  std::vector<std::size_t> uf(nr);
  std::iota(uf.begin(), uf.end(), 0);
  auto find = [&](std::size_t x) {
    while (uf[x] != x) x = uf[x] = uf[uf[x]];
    return x;
  };
  std::set<std::pair<std::size_t, std::size_t>> linked;  // (ring, point node)
  for (const auto& [r1, r2, x, y] : touches) {
    if (group(r1) != group(r2)) continue;
    const auto [it, fresh] = point_ids.try_emplace({x, y}, uf.size());
    if (fresh) uf.push_back(uf.size());
    for (const std::uint32_t r : {r1, r2}) {
      if (!linked.insert({r, it->second}).second) continue;
      const std::size_t a = find(r), b = find(it->second);
      if (a == b) return "the rings of a polygon touch in a cycle at " + describe_point({x, y}) + ": its interior is cut apart";
      uf[a] = b;
    }
  }
  return {};
}

// Whether some vertex lies off a ring edge it does not end but closer to it
// than four of Boost's rescaling steps (the larger side of the rings' box over
// 1e7): there Boost's relate and self-turn checks can see crossings, touches
// or gaps that the doubles do not have.
inline bool has_features_below_boost_resolution(const std::vector<std::vector<Point>>& rings) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& v : rings) {
    for (const Point& p : v) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  const double step = 4 * std::max(x1 - x0, y1 - y0) / 1e7;
  struct Seg {
    Point a, b;
  };
  std::vector<Seg> segs;
  for (const auto& v : rings) {
    for (std::size_t i = 0; i < v.size(); ++i) segs.push_back({v[i], v[(i + 1) % v.size()]});
  }
  std::sort(segs.begin(), segs.end(),
            [](const Seg& s, const Seg& t) { return std::min(s.a.x, s.b.x) < std::min(t.a.x, t.b.x); });
  auto near_off = [step](Point p, const Seg& s) {
    if (p == s.a || p == s.b) return false;
    const Point d = s.b - s.a;
    const double len2 = d.x * d.x + d.y * d.y;
    const double t = len2 > 0 ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2, 0.0, 1.0) : 0.0;
    const double dist = std::hypot(p.x - (s.a.x + t * d.x), p.y - (s.a.y + t * d.y));
    return 0 < dist && dist < step;
  };
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    const double xmax = std::max(s.a.x, s.b.x) + step;
    const double ymin = std::min(s.a.y, s.b.y) - step, ymax = std::max(s.a.y, s.b.y) + step;
    for (std::size_t j = i + 1; j < segs.size() && std::min(segs[j].a.x, segs[j].b.x) <= xmax; ++j) {
      const Seg& t = segs[j];
      if (std::max(t.a.y, t.b.y) < ymin || std::min(t.a.y, t.b.y) > ymax) continue;
      if (near_off(t.a, s) || near_off(t.b, s) || near_off(s.a, t) || near_off(s.b, t)) return true;
    }
  }
  return false;
}

}  // namespace kolvo::geometry::testing
