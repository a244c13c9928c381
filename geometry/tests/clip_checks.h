// Test support for the clip engine: polygon fixtures, flattening of arc rings
// for reference computations, and the invariants every clip result must meet.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/clipper.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry::testing {

inline Polygon ring(std::vector<Point> v) { return std::move(Polygon::create(std::move(v))).value(); }
inline Polygon rect(double x, double y, double w, double h) { return std::move(Polygon::rect(x, y, w, h)).value(); }
inline Polygon circle(double cx, double cy, double r) { return std::move(Polygon::circle(cx, cy, r)).value(); }
inline Polygon two_arc_circle(double cx, double cy, double r) {
  EdgeArc a = EdgeArc::arc({cx, cy}, false);
  return std::move(Polygon::with_arcs({{cx + r, cy}, {cx - r, cy}}, {a, a})).value();
}

// The ring as a polyline, arcs cut into chords no longer than `step` radians.
inline std::vector<Point> flatten(const Polygon& p, double step = 0.002) {
  std::vector<Point> out;
  const auto& v = p.vertices();
  const auto& segs = p.segments();
  for (std::size_t i = 0; i < v.size(); ++i) {
    out.push_back(v[i]);
    if (segs.empty() || !segs[i].is_arc()) continue;
    const EdgeSegment& s = segs[i];
    int n = static_cast<int>(std::ceil(std::fabs(s.sweep) / step));
    for (int k = 1; k < n; ++k) {
      double a = s.start_angle + s.sweep * k / n;
      out.push_back({s.centre.x + s.radius * std::cos(a), s.centre.y + s.radius * std::sin(a)});
    }
  }
  return out;
}

inline int winding(const std::vector<Point>& ring, Point p) {
  int w = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    Point a = ring[i];
    Point b = ring[(i + 1) % ring.size()];
    double c = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y) {
      if (b.y > p.y && c > 0) ++w;
    } else if (b.y <= p.y && c < 0) {
      --w;
    }
  }
  return w;
}

inline bool proper_cross(Point a, Point b, Point c, Point d) {
  auto orient = [](Point p, Point q, Point r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  double d1 = orient(a, b, c), d2 = orient(a, b, d), d3 = orient(c, d, a), d4 = orient(c, d, b);
  const double eps = 1e-12;
  return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

// Outer rings counter-clockwise and holes clockwise (by nesting parity), no ring
// crossing itself, every arc centre on its chord's bisector, success flag set.
// Only the first few violations are reported.
inline void expect_valid(const PolygonSet& set, bool succeeded = true, const std::string& what = "") {
  EXPECT_TRUE(succeeded) << what << ": the engine's success flag is cleared";
  std::vector<std::vector<Point>> flat;
  for (const Polygon& p : set.polygons()) flat.push_back(flatten(p, 0.05));
  for (std::size_t i = 0; i < set.size(); ++i) {
    const Polygon& p = set.polygons()[i];
    ASSERT_GE(p.size(), 2u) << what;
    EXPECT_FALSE(p.has_chords()) << what;
    // arcs exact
    const auto& v = p.vertices();
    for (std::size_t k = 0; k < p.edge_arcs().size(); ++k) {
      const EdgeArc& a = p.edge_arcs()[k];
      if (!a.is_arc()) continue;
      Point s = v[k], e = v[(k + 1) % v.size()];
      double r1 = std::hypot(s.x - a.centre.x, s.y - a.centre.y);
      double r2 = std::hypot(e.x - a.centre.x, e.y - a.centre.y);
      EXPECT_NEAR(r1, r2, 1e-9 * std::fmax(1.0, r1)) << what << ": ring " << i << " arc " << k << " off its bisector";
    }
    // No self-crossing (quadratic: fixtures are small). A ring may touch itself
    // at a vertex lying on one of its arcs; the chords of that arc then cut the
    // corner, so crossings within a few sagittas of a true vertex are ignored.
    const auto& f = flat[i];
    const std::size_t n = f.size();
    int reported = 0;
    double max_radius = 0;
    for (const EdgeSegment& s : p.segments()) max_radius = std::fmax(max_radius, s.is_arc() ? s.radius : 0.0);
    const double slack = 4 * max_radius * 0.05 * 0.05 / 8;
    auto near_vertex = [&](Point a0, Point a1, Point b0, Point b1) {
      double den = (a1.x - a0.x) * (b1.y - b0.y) - (a1.y - a0.y) * (b1.x - b0.x);
      if (den == 0) return false;
      double t = ((b0.x - a0.x) * (b1.y - b0.y) - (b0.y - a0.y) * (b1.x - b0.x)) / den;
      Point x{a0.x + t * (a1.x - a0.x), a0.y + t * (a1.y - a0.y)};
      for (const Point& q : v) {
        if (std::hypot(q.x - x.x, q.y - x.y) <= slack) return true;
      }
      return false;
    };
    if (n <= 3000) {
      for (std::size_t a = 0; a < n && reported < 3; ++a) {
        for (std::size_t b = a + 2; b < n && reported < 3; ++b) {
          if (a == 0 && b == n - 1) continue;
          if (proper_cross(f[a], f[(a + 1) % n], f[b], f[(b + 1) % n]) &&
              !near_vertex(f[a], f[(a + 1) % n], f[b], f[(b + 1) % n])) {
            ADD_FAILURE() << what << ": ring " << i << " crosses itself at edges " << a << " and " << b;
            ++reported;
          }
        }
      }
    }
    // orientation by nesting parity, probed just inside the middle of the longest edge
    std::size_t longest = 0;
    double best = -1;
    for (std::size_t k = 0; k < n; ++k) {
      double l = std::hypot(f[(k + 1) % n].x - f[k].x, f[(k + 1) % n].y - f[k].y);
      if (l > best) best = l, longest = k;
    }
    Point a = f[longest], b = f[(longest + 1) % n];
    Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    int depth = 0;
    for (std::size_t j = 0; j < set.size(); ++j) {
      if (j != i && winding(flat[j], mid) != 0) ++depth;
    }
    double area = p.signed_area();
    if (std::fabs(area) < 1e-9) continue;
    if (depth % 2 == 0) {
      EXPECT_GT(area, 0) << what << ": outer ring " << i << " is clockwise";
    } else {
      EXPECT_LT(area, 0) << what << ": hole " << i << " is counter-clockwise";
    }
  }
}

struct ClipRun {
  PolygonSet result;
  bool succeeded = false;
};

inline ClipRun clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
                    FillRule fill = FillRule::NonZero) {
  Clipper c;
  c.add_paths(subject, PathRole::Subject);
  c.add_paths(clip_rings, PathRole::Clip);
  ClipRun run;
  run.result = c.execute(op, fill);
  run.succeeded = c.succeeded();
  return run;
}

inline double area(const PolygonSet& s) { return polygons_area(s.polygons()); }

}  // namespace kolvo::geometry::testing
