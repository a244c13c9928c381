// The clip references' bodies: Clipper 1 and the Boost.Geometry verdicts with
// their visitor are compiled here, once.
#include "tests/support/clip_reference.h"

#include <boost/geometry.hpp>  // NOLINT
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/tests/clip_checks.h"
#include "geometry/tests/clip_exact.h"

namespace kolvo::geometry::testing {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;  // counter-clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;

namespace {
ClipperLib::ClipType clip_type(ClipOp op) {
  switch (op) {
    case ClipOp::Union:
      return ClipperLib::ctUnion;
    case ClipOp::Intersection:
      return ClipperLib::ctIntersection;
    case ClipOp::Difference:
      return ClipperLib::ctDifference;
    case ClipOp::Xor:
      return ClipperLib::ctXor;
  }
  return ClipperLib::ctUnion;
}
int fill_type(FillRule f) {
  switch (f) {
    case FillRule::EvenOdd:
      return ClipperLib::pftEvenOdd;
    case FillRule::NonZero:
      return ClipperLib::pftNonZero;
    case FillRule::Positive:
      return ClipperLib::pftPositive;
    case FillRule::Negative:
      return ClipperLib::pftNegative;
  }
  return ClipperLib::pftNonZero;
}
ClipperLib::Paths paths(const std::vector<Polygon>& rings, double scale_) {
  ClipperLib::Paths out;
  for (const Polygon& p : rings) {
    ClipperLib::Path path;
    for (const Point& v : flatten(p, 0.002)) {
      path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(v.x * scale_)),
                                          static_cast<ClipperLib::cInt>(std::llround(v.y * scale_))));
    }
    out.push_back(std::move(path));
  }
  return out;
}
}  // namespace

ClipperReference::ClipperReference(double max_abs) {
  scale_ = std::ldexp(1.0, 50 - std::max(0, std::ilogb(std::max(max_abs, 1e-300)) + 1));
}

double ClipperReference::area(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
            FillRule fill) const {
  ClipperLib::Clipper c;
  ClipperLib::Paths s = paths(subject, scale_);
  ClipperLib::Paths k = paths(clip_rings, scale_);
  c.AddPaths(s, ClipperLib::ptSubject, true);
  c.AddPaths(k, ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  const auto ft = static_cast<ClipperLib::PolyFillType>(fill_type(fill));
  c.Execute(clip_type(op), out, ft, ft);
  double a = 0.0;
  for (const auto& p : out) a += ClipperLib::Area(p);
  return a / scale_ / scale_;
}

reference::Shape to_boost(const Polygon& p) { return reference::Shape(flatten(p, 0.002)); }

// A third, exact-minded reference for straight-edged input of any fill rule:
// the plane is cut into vertical slabs at every vertex and every crossing of
// two edges, so that inside a slab no two edges cross; the edges spanning a
// slab are ordered by height, the winding numbers of both roles counted
// upwards, and each trapezoid between two neighbours that the operation keeps
// is added. Quadratic in the crossings: for small fixtures and for settling a
// disagreement with Clipper 1, which itself goes wrong on some inputs with
// coincident edges.
double slab_area(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
                        FillRule fill) {
  struct Edge {
    Point a, b;  // a.x < b.x
    int dir;     // +1 when the ring runs towards +x
    int role;
  };
  std::vector<Edge> edges;
  std::vector<double> xs;
  for (int role = 0; role < 2; ++role) {
    for (const Polygon& p : role == 0 ? subject : clip_rings) {
      const auto& v = p.vertices();
      for (std::size_t i = 0; i < v.size(); ++i) {
        const Point a = v[i], b = v[(i + 1) % v.size()];
        xs.push_back(a.x);
        if (a.x == b.x) continue;
        edges.push_back(a.x < b.x ? Edge{a, b, 1, role} : Edge{b, a, -1, role});
      }
    }
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const Edge& e = edges[i];
      const Edge& f = edges[j];
      const double lo = std::max(e.a.x, f.a.x), hi = std::min(e.b.x, f.b.x);
      if (!(lo < hi)) continue;
      const double d1 = e.b.y - e.a.y, w1 = e.b.x - e.a.x, d2 = f.b.y - f.a.y, w2 = f.b.x - f.a.x;
      const double den = d1 * w2 - d2 * w1;
      if (den == 0) continue;
      // y_e(x) = y_f(x): e.a.y + (x − e.a.x)·d1/w1 = f.a.y + (x − f.a.x)·d2/w2
      const double x = ((f.a.y - e.a.y) * w1 * w2 + e.a.x * d1 * w2 - f.a.x * d2 * w1) / den;
      if (lo < x && x < hi) xs.push_back(x);
    }
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto inside = [&](int w) {
    switch (fill) {
      case FillRule::NonZero:
        return w != 0;
      case FillRule::EvenOdd:
        return (w & 1) != 0;
      case FillRule::Positive:
        return w > 0;
      case FillRule::Negative:
        return w < 0;
    }
    return false;
  };
  auto kept = [&](int ws, int wc) {
    const bool a = inside(ws), b = inside(wc);
    switch (op) {
      case ClipOp::Union:
        return a || b;
      case ClipOp::Intersection:
        return a && b;
      case ClipOp::Difference:
        return a && !b;
      case ClipOp::Xor:
        return a != b;
    }
    return false;
  };
  struct Span {
    double y0, ym, y1;
    int dir, role;
  };
  std::vector<Span> spans;
  double total = 0.0;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const double x0 = xs[k], x1 = xs[k + 1], xm = (x0 + x1) / 2;
    spans.clear();
    for (const Edge& e : edges) {
      if (e.a.x > x0 || e.b.x < x1) continue;
      auto y = [&](double x) { return e.a.y + (x - e.a.x) * (e.b.y - e.a.y) / (e.b.x - e.a.x); };
      spans.push_back({y(x0), y(xm), y(x1), e.dir, e.role});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.ym < b.ym; });
    int w[2] = {0, 0};
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) {
      w[spans[i].role] += spans[i].dir;
      if (kept(w[0], w[1])) {
        total += ((spans[i + 1].y0 - spans[i].y0) + (spans[i + 1].y1 - spans[i].y1)) / 2 * (x1 - x0);
      }
    }
  }
  return total;
}

// Boost's spike test calls three points collinear when their cross product is
// within 2.2e-16 × max(1, the larger coordinate difference): below 1 mm that
// bound is absolute, so a real corner with legs of a few nanometres (a float
// ring at 1e-5 scale, vertices 1e-9 apart) counts as a spike, while above
// 1 mm only near-exact reversals do. Spikes are therefore judged here, by the
// engine's tolerance: a vertex where the ring turns back (an acute turn) with
// the shorter leg's end within the tolerance of the longer leg's line, a
// sliver narrower than the tolerance. A leg no longer than twice the
// tolerance makes no sliver: its ends are a near-double point, which is below
// what the check judges (vertices 1e-9 apart meeting a corner).
std::string spike_problem(const std::vector<Point>& ring) {
  const std::size_t n = ring.size();
  constexpr double tol = 1e-9;
  for (std::size_t k = 0; k < n; ++k) {
    const Point b = ring[k];
    std::size_t i = (k + n - 1) % n;
    for (std::size_t g = 0; g < n && ring[i] == b; ++g) i = (i + n - 1) % n;
    std::size_t j = (k + 1) % n;
    for (std::size_t g = 0; g < n && ring[j] == b; ++g) j = (j + 1) % n;
    const Point a = ring[i];
    const Point c = ring[j];
    if (a == b || c == b) continue;  // fewer than three distinct points
    const Point ba = a - b;
    const Point bc = c - b;
    if (ba.x * bc.x + ba.y * bc.y <= 0) continue;  // no turning back
    // the shorter leg's far end within tol of the longer leg's line
    const double len_a = std::hypot(ba.x, ba.y);
    const double len_c = std::hypot(bc.x, bc.y);
    const double off = std::fabs(ba.x * bc.y - ba.y * bc.x) / std::fmax(len_a, len_c);
    if (std::fmin(len_a, len_c) > 2 * tol && off < tol) {
      std::ostringstream out;
      out.precision(17);
      out << "spike at (" << b.x << ", " << b.y << "), " << off << " wide";
      return out.str();
    }
  }
  return {};
}

// Boost's failing-reason visitor with spikes left to spike_problem.
class SpikesJudgedApart {
 public:
  explicit SpikesJudgedApart(std::ostringstream& out) : inner_(out) {}
  template <bg::validity_failure_type Failure>
  bool apply() {
    return Failure == bg::failure_spikes || inner_.template apply<Failure>();
  }
  template <bg::validity_failure_type Failure, typename Data>
  bool apply(const Data& data) {
    return Failure == bg::failure_spikes || inner_.template apply<Failure>(data);
  }
  template <bg::validity_failure_type Failure, typename Data1, typename Data2>
  bool apply(const Data1& data1, const Data2& data2) {
    return Failure == bg::failure_spikes || inner_.template apply<Failure>(data1, data2);
  }

 private:
  bg::failing_reason_policy<> inner_;
};

// Boost's verdict on rings (outer rings counter-clockwise, holes clockwise)
// scaled by `factor`: empty when valid, spikes left to spike_problem.
std::string boost_ring_problem(const std::vector<std::vector<Point>>& rings, const std::vector<bool>& is_hole,
                                      double factor) {
  std::vector<BPolygon> outers;
  std::vector<BPolygon> holes;
  for (std::size_t k = 0; k < rings.size(); ++k) {
    BPolygon b;
    for (const Point& v : rings[k]) b.outer().push_back(BPoint(v.x * factor, v.y * factor));
    b.outer().push_back(b.outer().front());
    if (!is_hole[k]) {
      outers.push_back(std::move(b));
    } else {
      bg::correct(b);
      holes.push_back(std::move(b));
    }
  }
  std::vector<std::size_t> order(outers.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return bg::area(outers[a]) < bg::area(outers[b]); });
  std::vector<BPolygon> with_holes = outers;
  for (std::size_t h = 0; h < holes.size(); ++h) {
    bool placed = false;
    for (std::size_t i : order) {
      if (bg::covered_by(holes[h], outers[i])) {
        BPolygon::ring_type r = holes[h].outer();
        std::reverse(r.begin(), r.end());
        with_holes[i].inners().push_back(std::move(r));
        placed = true;
        break;
      }
    }
    if (!placed) return "hole " + std::to_string(h) + " lies in no outer ring";
  }
  BMulti multi;
  for (BPolygon& p : with_holes) multi.push_back(std::move(p));
  std::ostringstream message;
  SpikesJudgedApart visitor(message);
  if (!bg::is_valid(multi, visitor, bg::default_strategy())) return message.str();
  return {};
}

// Empty when the result is a valid multipolygon (no ring crossing or
// overlapping another or itself, every hole inside an outer ring, outer rings
// meeting only at points, no polygon's interior cut apart) with no spike by
// spike_problem; otherwise what is wrong.
//
// The exact check of clip_exact.h judges every result. Boost's is_valid is a
// second judge, but Boost 1.74 judges a copy rounded to 1e7 steps of the
// extent, with a scale factor that is itself rounded: where some vertex lies
// closer to an edge than a few steps its verdict is about the rounding, and
// it is not asked; elsewhere a report of Boost's stands only if Boost makes it
// for the same rings scaled by 2^-10 and 2^10 too (scaling by a power of two
// is exact, so it changes no crossing or touch). Lattice rings at 1e3 have
// shown reports at one scale that vanish at the others.
std::string result_problem(const PolygonSet& set) {
  std::vector<std::vector<Point>> flat_rings;
  std::vector<bool> is_hole;
  for (const Polygon& p : set.polygons()) {
    flat_rings.push_back(flatten(p, 0.002));
    is_hole.push_back(p.signed_area() < 0);
    if (std::string spike = spike_problem(flat_rings.back()); !spike.empty()) return "invalid result: " + spike;
  }
  std::size_t most_meeting = 0;
  if (std::string exact = exact_ring_problem(flat_rings, &most_meeting); !exact.empty()) return "invalid result: " + exact;
  if (has_features_below_boost_resolution(flat_rings)) return {};
  std::string boost = boost_ring_problem(flat_rings, is_hole, 1.0);
  if (boost.empty() || boost_ring_problem(flat_rings, is_hole, 0x1p-10).empty() ||
      boost_ring_problem(flat_rings, is_hole, 0x1p10).empty()) {
    return {};
  }
  // Where three or more rings meet at one point (a hole touching its outer
  // ring where another polygon or hole touches too), Boost 1.74 reports
  // intersecting interiors or a disconnected interior that the rings do not
  // have, at every scale; the exact check judges those points by the
  // winding number around them.
  const bool interior_verdict = boost.find("intersecting interiors") != std::string::npos ||
                                boost.find("disconnected interior") != std::string::npos;
  if (most_meeting >= 3 && interior_verdict) return {};
  return "invalid result (Boost.Geometry at three scales): " + boost;
}

}  // namespace kolvo::geometry::testing
