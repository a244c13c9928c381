/*
 * Decides whether two regions that share the y axis have a common height at which an x from A and
 * an x from B together form a point inside one of the polygons s. sweep_section_contact cuts the
 * common y range into slices at vertices and arc extremes, finds the spans of both regions in the
 * middle of each slice, and tests span pairs against the polygons. slice_feasible replaces arcs by
 * straight outer and inner bounds, lets linear_bounds_feasible judge those, and halves the slice
 * while the two disagree.
 */
#include "assembly/oblique_slabs/slice_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "geometry/point.h"

namespace kolvo::assembly {
namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

constexpr int kDepthLimit = 40;

// The total order of doubles as an integer key: negatives below positives,
// −0 just below +0, NaNs at the ends.
std::int64_t total_order_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  // The XOR flips every bit of a negative but the sign, so larger magnitudes get smaller keys and
  // −2.0 sorts below −1.0. Unlike operator<, the key also orders NaNs, which a sort needs for a
  // consistent comparison.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// The arc of edge j, when it is a true circular arc: its chord longer than
// 1e-9 and its radius squared above 1e-18.
struct EdgeCircle {
  Point centre;
  double r2 = 0.0;
  bool clockwise = false;
};
// out is filled in before the radius is tested, so use it only when the result is true.
bool edge_circle(const Polygon& polygon, std::size_t j, EdgeCircle& out) {
  const std::vector<EdgeArc>& arcs = polygon.edge_arcs();
  if (j >= arcs.size() || !arcs[j].is_arc()) return false;
  const Point p = polygon.vertices()[j];
  const Point q = polygon.vertices()[(j + 1) % polygon.size()];
  if (!(geometry::dist2(p, q) > 1e-18)) return false;
  out.centre = arcs[j].centre;
  out.r2 = geometry::dist2(p, out.centre);
  out.clockwise = arcs[j].clockwise;
  return out.r2 > 1e-18;
}

// The arc's start angle and signed sweep, the start vertex to the end vertex.
void arc_angles(const Polygon& polygon, std::size_t j, const EdgeCircle& c, double& start, double& sweep) {
  const Point p = polygon.vertices()[j];
  const Point q = polygon.vertices()[(j + 1) % polygon.size()];
  start = std::atan2(p.y - c.centre.y, p.x - c.centre.x);
  const double end = std::atan2(q.y - c.centre.y, q.x - c.centre.x);
  // The sweep is positive counterclockwise and negative clockwise. Equal angles are read as a full
  // turn, since a zero sweep would make the arc vanish.
  if (!c.clockwise) {
    sweep = geometry::reduce_angle(end - start);
    if (sweep == 0.0) sweep = geometry::kTwoPi;
  } else {
    sweep = -geometry::reduce_angle(start - end);
    if (sweep == 0.0) sweep = -geometry::kTwoPi;
  }
}

// Collects the heights where a region's crossings can change: its vertices, and the lowest and
// highest points of arcs, where x passes from one side of the centre to the other. Only heights
// strictly between lo and hi are added, as the caller's set already holds both ends.
void add_breakpoints(const PolygonSet& set, double lo, double hi, std::set<double>& breaks) {
  auto add = [&](double y) {
    if (lo < y && y < hi) breaks.insert(y);
  };
  for (const Polygon& polygon : set.polygons()) {
    for (std::size_t j = 0; j < polygon.size(); ++j) {
      add(polygon.vertices()[j].y);
      EdgeCircle c;
      if (!edge_circle(polygon, j, c)) continue;
      double start = 0.0;
      double sweep = 0.0;
      arc_angles(polygon, j, c, start, sweep);
      const geometry::Rect box = geometry::arc_box(c.centre, std::sqrt(c.r2), start, sweep);
      add(box.min_y);
      add(box.max_y);
    }
  }
}

// The chord of the crossing over [ya, yb] and the arc's largest distance g
// from it (0 for a line, whose bound is exact).
LinearBound chord_of(const Crossing& x, double ya, double yb, double& g) {
  g = 0.0;
  if (x.kind == Crossing::Kind::Line) return {x.x0, x.slope};
  const double xa = x.x_at(ya);
  const double s = (x.x_at(yb) - xa) / (yb - ya);
  const double k = xa - ya * s;
  // y_star is where the arc's tangent is parallel to the chord, so the gap is widest there. With
  // centre (0, 0), r = 5, side = 1 and y from 0 to 3, the chord is 5 − y/3, y_star is about 1.58
  // and g about 0.27.
  const double y_star = std::clamp(x.cy - x.side * s * x.r / std::sqrt(1.0 + s * s), ya, yb);
  g = std::fabs(x.x_at(y_star) - (k + s * y_star));
  return {k, s};
}

// Outer bounds let through everything the crossings do; inner ones only what
// they surely do. A left crossing bounds x from below, a right one from above.
void bounds_of(const SliceProblem& p, double ya, double yb, bool outer, LinearBound (&out)[4]) {
  // linear_bounds_feasible reads the bounds back by index in this same order; the left sides must
  // stay at even places for the test below.
  const Crossing* crossings[4] = {&p.a.left, &p.a.right, &p.b.left, &p.b.right};
  for (int i = 0; i < 4; ++i) {
    const Crossing& x = *crossings[i];
    const bool left = i % 2 == 0;
    double g = 0.0;
    LinearBound chord = chord_of(x, ya, yb, g);
    if (x.kind == Crossing::Kind::Arc) {
      // An arc bulging away from the region moves the outer chord out (down
      // for a lower bound, up for an upper one); an arc bulging into it moves
      // the inner chord in. The other chord is the bound as it stands.
      const bool bulges_out = left ? x.side < 0.0 : x.side > 0.0;
      if (bulges_out == outer) chord.k += (left == outer) ? -g : g;
    }
    out[i] = chord;
  }
}

bool lines_only(const Span& a, const Span& b) {
  return a.left.kind == Crossing::Kind::Line && a.right.kind == Crossing::Kind::Line &&
         b.left.kind == Crossing::Kind::Line && b.right.kind == Crossing::Kind::Line;
}

}  // namespace

double Crossing::x_at(double y) const {
  if (kind == Kind::Line) return x0 + slope * y;
  const double t = y - cy;
  // The max keeps sqrt from giving NaN when rounding puts y slightly beyond the circle's top or
  // bottom.
  return cx + side * std::sqrt(std::max(r * r - t * t, 0.0));
}

// h should lie strictly between breakpoints: a straight edge with an endpoint exactly at h is not
// counted, which would upset the pairing of crossings.
std::vector<Span> spans_at_height(const std::vector<Polygon>& polygons, double h) {
  std::vector<Crossing> crossings;
  for (const Polygon& polygon : polygons) {
    const std::vector<Point>& v = polygon.vertices();
    for (std::size_t j = 0; j < v.size(); ++j) {
      const Point p = v[j];
      const Point q = v[(j + 1) % v.size()];
      if (geometry::dist2(p, q) <= 1e-18) continue;
      EdgeCircle c;
      if (edge_circle(polygon, j, c)) {
        double start = 0.0;
        double sweep = 0.0;
        arc_angles(polygon, j, c, start, sweep);
        const double r = std::sqrt(c.r2);
        const double t = h - c.centre.y;
        if (std::fabs(t) >= r) continue;
        const double u = std::sqrt(r * r - t * t);
        // The circle meets the height at two x's, but only those within the arc's sweep count:
        // with centre (0, 0), r = 5 and h = 3 the candidates are 4 and −4. The 1e-9 slack keeps a
        // hit at the arc's very end from being lost to rounding.
        auto holds = [&](double alpha) {
          if (sweep > 0.0) return geometry::reduce_angle(alpha - start) <= sweep + 1e-9;
          return geometry::reduce_angle(start - alpha) <= std::fabs(sweep) + 1e-9;
        };
        if (holds(std::atan2(t, u))) crossings.push_back(Crossing::arc(r, 1.0, c.centre.x, c.centre.y));
        if (holds(std::atan2(t, -u))) crossings.push_back(Crossing::arc(r, -1.0, c.centre.x, c.centre.y));
        continue;
      }
      if ((p.y - h) * (q.y - h) < 0.0) {
        const double s = (q.x - p.x) / (q.y - p.y);
        // The first argument is the line's x at y = 0: the edge from (1, 1) to (3, 2) has slope 2
        // and x0 = −1.
        crossings.push_back(Crossing::line(p.x - p.y * s, s));
      }
    }
  }
  std::stable_sort(crossings.begin(), crossings.end(), [h](const Crossing& a, const Crossing& b) {
    return total_order_key(a.x_at(h)) < total_order_key(b.x_at(h));
  });
  std::vector<Span> spans;
  spans.reserve(crossings.size() / 2);
  // From left to right the crossings alternate between entering and leaving the region, so
  // neighbours pair up as spans; a last unpaired crossing is dropped.
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) spans.push_back(Span{crossings[i], crossings[i + 1]});
  return spans;
}

std::vector<HalfPlane> polygon_half_planes(const Polygon& q) {
  // sigma turns the normals outward for either winding, so the points of a convex q satisfy nx·x +
  // ny·y <= c for each edge. If q is not convex, the half-planes together describe a smaller set
  // than q.
  const double sigma = q.signed_area() < 0.0 ? -1.0 : 1.0;
  const std::vector<Point>& v = q.vertices();
  std::vector<HalfPlane> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point p = v[i];
    const Point n_end = v[(i + 1) % v.size()];
    const double nx = sigma * (n_end.y - p.y);
    const double ny = sigma * -(n_end.x - p.x);
    const double len = std::hypot(nx, ny);
    if (!(len > 1e-9)) continue;
    out.push_back(HalfPlane{nx / len, ny / len, (p.x * nx + p.y * ny) / len});
  }
  return out;
}

// At a fixed y the bounds form a rectangle of A's x by B's x, and the question is whether it meets
// the convex polygon. This is a separating-axis test: the box checks cover the rectangle's axes,
// the half-planes the polygon's edge normals. Since the constraints are linear in y, each leaves
// an interval of heights, and all of them must share one longer than 1e-9.
bool linear_bounds_feasible(const SliceProblem& problem, const LinearBound (&bounds)[4], double ya, double yb) {
  const LinearBound& a_lo = bounds[0];
  const LinearBound& a_hi = bounds[1];
  const LinearBound& b_lo = bounds[2];
  const LinearBound& b_hi = bounds[3];
  // k + s·y >= 1e-6 for every constraint; false as soon as one cannot hold.
  auto meet = [&](double k, double s) {
    const double k2 = k - 1e-6;
    if (std::fabs(s) < 1e-9) return k2 > 0.0;
    const double limit = -k2 / s;
    if (s > 0.0) {
      if (limit > ya) ya = limit;
    } else if (limit < yb) {
      yb = limit;
    }
    return true;
  };
  const geometry::Rect& box = problem.q_box;
  if (!meet(a_hi.k - a_lo.k, a_hi.s - a_lo.s) || !meet(b_hi.k - b_lo.k, b_hi.s - b_lo.s)) return false;
  if (!meet(a_hi.k - box.min_x, a_hi.s) || !meet(box.max_x - a_lo.k, -a_lo.s) ||
      !meet(b_hi.k - box.min_y, b_hi.s) || !meet(box.max_y - b_lo.k, -b_lo.s)) {
    return false;
  }
  for (const HalfPlane& h : problem.half_planes) {
    // Picks the rectangle's corner that lies deepest in the half-plane; if even that corner is
    // outside, the whole rectangle is.
    const LinearBound& xa = h.nx >= 0.0 ? a_lo : a_hi;
    const LinearBound& xb = h.ny >= 0.0 ? b_lo : b_hi;
    if (!meet(h.c - (h.nx * xa.k + h.ny * xb.k), -(h.nx * xa.s + h.ny * xb.s))) return false;
  }
  return yb - ya > 1e-9;
}

// A failed outer test proves there is no contact and a passed inner test proves there is one; only
// the cases between are halved. With lines alone the outer bounds are exact, so one test settles
// it. Starting from depth 0, a slice of 1000 falls below the 1e-9 width within 40 halvings and
// then fails the outer test.
bool slice_feasible(const SliceProblem& problem, double ya, double yb, int depth) {
  const int limit = depth >= kDepthLimit + 1 ? depth : kDepthLimit;
  int i = depth;
  while (true) {
    LinearBound bounds[4];
    bounds_of(problem, ya, yb, true, bounds);
    if (!linear_bounds_feasible(problem, bounds, ya, yb)) return false;
    if (problem.all_lines) return true;
    bounds_of(problem, ya, yb, false, bounds);
    if (linear_bounds_feasible(problem, bounds, ya, yb)) return true;
    if (i == limit) return true;  // undecided after every halving: counts as touching
    const double ym = geometry::midpoint(ya, yb);
    ++i;
    // Recursion takes the lower half and the loop goes on with the upper one at the same depth, so
    // the stack grows by at most one call per halving.
    if (slice_feasible(problem, ya, ym, i)) return true;
    ya = ym;
  }
}

bool sweep_section_contact(const PolygonSet& a, const PolygonSet& b, const std::vector<Polygon>& s) {
  const double lo = std::fmax(a.bounds().min_y, b.bounds().min_y);
  const double hi = std::fmin(a.bounds().max_y, b.bounds().max_y);
  if (!(hi - lo > 1e-9)) return false;  // no slice of the common range is wide enough
  std::set<double> breaks{lo, hi};
  add_breakpoints(a, lo, hi, breaks);
  add_breakpoints(b, lo, hi, breaks);
  std::vector<SliceProblem> per_q;
  per_q.reserve(s.size());
  // Half-planes and box do not depend on the height, so they are worked out once per polygon; the
  // spans and all_lines are placeholders, set again for each pair before use.
  for (const Polygon& q : s) per_q.push_back(SliceProblem{{}, {}, polygon_half_planes(q), q.bounds(), false});
  for (auto it = breaks.begin(), next = std::next(it); next != breaks.end(); it = next, ++next) {
    const double y0 = *it;
    const double y1 = *next;
    if (y1 - y0 <= 1e-9) continue;
    const double m = geometry::midpoint(y0, y1);
    // No vertex or arc extreme lies inside the slice, so the edges crossed at its middle bound the
    // spans over its whole height.
    const std::vector<Span> a_spans = spans_at_height(a.polygons(), m);
    if (a_spans.empty()) continue;
    const std::vector<Span> b_spans = spans_at_height(b.polygons(), m);
    for (SliceProblem& problem : per_q) {
      for (const Span& sa : a_spans) {
        for (const Span& sb : b_spans) {
          problem.a = sa;
          problem.b = sb;
          problem.all_lines = lines_only(sa, sb);
          if (slice_feasible(problem, y0, y1, 0)) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace kolvo::assembly
