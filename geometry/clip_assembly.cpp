// Assembly of the clip engine's result: each ring record is cleaned of spikes
// and duplicates, split where straight pieces still cross, and built into a
// Polygon with validated arc edges (every centre on its chord's bisector).
#include "geometry/clip_engine.h"
#include "geometry/arc_repair.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace kolvo::geometry {

namespace {


double abs_sweep(const EdgeArc& arc, Point p, Point q) {
  const Point c = arc.centre;
  if (dist2(p, c) <= 1e-18) return 0.0;
  return std::fabs(arc_sweep(std::atan2(p.y - c.y, p.x - c.x), std::atan2(q.y - c.y, q.x - c.x), arc.clockwise));
}

// Whether segments a0–a1 and b0–b1 cross, each end farther than tol from the
// other segment's line and on the other side from its partner.
bool segments_cross_properly(Point a0, Point a1, Point b0, Point b1, double tol) {
  // Boxes apart by more than tol: no crossing, and no need of the four sides.
  // The four tests taken together, with one branch: which of them decides
  // varies from point to point, as does which end of a piece is the lower.
  if ((branchless_max_of(a0.x, a1.x) + tol < branchless_min_of(b0.x, b1.x)) |
      (branchless_max_of(b0.x, b1.x) + tol < branchless_min_of(a0.x, a1.x)) |
      (branchless_max_of(a0.y, a1.y) + tol < branchless_min_of(b0.y, b1.y)) |
      (branchless_max_of(b0.y, b1.y) + tol < branchless_min_of(a0.y, a1.y))) {
    return false;
  }
  auto side = [tol](Point p, Point q, Point x) {
    const double len = std::sqrt(dist2(p, q));
    if (len < kTol) return 0;
    const double d = ((q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x)) / len;
    return d > tol ? 1 : d < -tol ? -1 : 0;
  };
  const int s0 = side(a0, a1, b0);
  const int s1 = side(a0, a1, b1);
  const int s2 = side(b0, b1, a0);
  const int s3 = side(b0, b1, a1);
  return s0 * s1 < 0 && s2 * s3 < 0;
}

// Whether the ring turns back at b between two straight edges within the
// tolerance of each other: a wedge narrower than the tolerance is nothing by
// the engine's convention. clean_ring removes them from the sweep's rings, but
// re-tracing can join a subject and a clip edge into a new one, so the final
// rings are trimmed again. A turn back after a leg of at most twice the
// tolerance counts too, whatever its angle: where a subject and a clip edge
// cross that close, two rings can meet over such a leg with the edges either
// side crossing, and an exact width test would leave that to rounding.
bool is_sliver(Point a, Point b, Point c) {
  const double dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
  if (!(dot < 0.0)) return false;
  return nearly_collinear(a, b, c) || min_of(dist2(a, b), dist2(b, c)) <= 4 * kTol * kTol;
}

// Whether some vertex of the ring is a sliver between its own neighbours
// (both its edges straight). Where none is, none becomes one: trim_slivers
// only removes a vertex once a neighbour went.
// `arcs` is empty where every edge is straight.
bool any_sliver(const std::vector<Point>& pts, const std::vector<EdgeArc>& arcs) {
  const std::size_t n = pts.size();
  if (n < 3) return false;
  const bool straight = arcs.empty();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t a = i == 0 ? static_cast<std::uint32_t>(n - 1) : i - 1, c = i + 1 == n ? 0 : i + 1;
    if ((straight || (!arcs[a].is_arc() && !arcs[i].is_arc())) && is_sliver(pts[a], pts[i], pts[c])) return true;
  }
  return false;
}

// Removes every sliver vertex of the ring (those whose two edges are straight),
// including those that become slivers once a neighbour goes, in one pass over
// a stack of kept indices.
bool trim_slivers(std::vector<Point>& pts, std::vector<EdgeArc>& arcs) {
  const std::size_t n = pts.size();
  if (!any_sliver(pts, arcs)) return false;
  const bool straight = arcs.empty();
  auto sliver = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return (straight || (!arcs[a].is_arc() && !arcs[b].is_arc())) && is_sliver(pts[a], pts[b], pts[c]);
  };
  std::vector<std::uint32_t> keep;  // keep[i] is the vertex kept in place i; the edge leaving it is arcs[keep[i]]
  keep.reserve(n);
  bool trimmed = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    keep.push_back(i);
    while (keep.size() >= 3 && sliver(keep[keep.size() - 3], keep[keep.size() - 2], keep.back())) {
      keep.erase(keep.end() - 2);
      trimmed = true;
    }
  }
  // Where the ring closes: the last vertex and the first, again until neither is one.
  std::size_t front = 0;  // keep[front] is the first kept vertex
  for (bool again = true; again && keep.size() - front >= 3;) {
    again = false;
    if (sliver(keep[keep.size() - 2], keep.back(), keep[front])) {
      keep.pop_back();
      again = trimmed = true;
    } else if (sliver(keep.back(), keep[front], keep[front + 1])) {
      ++front;
      again = trimmed = true;
    }
  }
  if (!trimmed) return false;
  std::vector<Point> kept_pts;
  std::vector<EdgeArc> kept_arcs;
  kept_pts.reserve(keep.size() - front);
  if (!straight) kept_arcs.reserve(keep.size() - front);
  for (std::size_t k = front; k < keep.size(); ++k) {
    kept_pts.push_back(pts[keep[k]]);
    if (!straight) kept_arcs.push_back(arcs[keep[k]]);
  }
  pts = std::move(kept_pts);
  arcs = std::move(kept_arcs);
  return true;
}

}  // namespace

namespace {

// Whether two loop sets have the same directed edges, whatever loop each
// edge is in and wherever each loop starts.
bool same_edges(const std::vector<OutputLoop>& a, const std::vector<OutputLoop>& b) {
  using Edge = std::array<std::uint64_t, 4>;
  auto edges_of = [](const std::vector<OutputLoop>& loops) {
    std::vector<Edge> out;
    for (const OutputLoop& l : loops) {
      for (std::size_t k = 0; k < l.pts.size(); ++k) {
        const Point p = l.pts[k], q = l.pts[k + 1 == l.pts.size() ? 0 : k + 1];
        out.push_back({std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y),
                       std::bit_cast<std::uint64_t>(q.x), std::bit_cast<std::uint64_t>(q.y)});
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  return edges_of(a) == edges_of(b);
}

}  // namespace

// A trimmed wedge can leave its new edge running back along another ring's
// edge (the wedge's base was where they touched), so the loops are traced
// again, which cancels such edges, and trimmed again. Each trace also splits
// loops at points passed twice, so a wedge across one has both edges in one
// piece. Four rounds settle every input seen.
SettledLoops settled_loops(std::vector<OutputLoop> loops, int rounds) {
  TracedLoops traced = untangled_loops(std::move(loops));
  SettledLoops out;
  out.closed = traced.closed;
  std::vector<OutputLoop> before;  // a trimming round's loops as traced, before the trim
  for (int round = 0;; ++round) {
    bool trimmed = false;
    before.clear();
    for (OutputLoop& l : traced.loops) {
      if (!any_sliver(l.pts, l.arcs)) continue;
      // the loops before this one are as traced: so are all of them, here
      if (before.empty()) before = traced.loops;
      trimmed = trim_slivers(l.pts, l.arcs) || trimmed;
    }
    if (!trimmed) break;
    if (round + 1 >= rounds) {
      out.settled = false;
      break;
    }
    traced = untangled_loops(std::move(traced.loops));
    out.closed = out.closed && traced.closed;
    // A trim the trace undoes (a turn over a tolerance-long leg at a vertex
    // another loop shares, put back on the new edge by the trace) would only
    // go round; the loops as traced are the settled ones.
    if (traced.closed && same_edges(traced.loops, before)) {
      traced.loops = std::move(before);
      break;
    }
  }
  out.loops = std::move(traced.loops);
  return out;
}

PolygonSet ClipEngine::assemble() {
  // The largest coordinate magnitude, NaNs passed over, without max_of's
  // branch in a running chain: `a > m ? a : m` keeps m where a is a NaN.
  double mx = 0.0, my = 0.0;
  for (const RingPoint& p : points) {
    const double ax = std::fabs(p.x), ay = std::fabs(p.y);
    mx = ax > mx ? ax : mx;
    my = ay > my ? ay : my;
  }
  assembly_tol = on_edge_tolerance(mx > my ? mx : my);
  std::vector<OutputLoop> loops;
  loops.reserve(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    if (rings[r].first == kNone) continue;
    if (!clean_ring(r)) continue;
    fix_self_crossings(r);
    if (rings[r].first == kNone) continue;
    collect_loop(r, loops);
  }
  SettledLoops settled = settled_loops(std::move(loops));
  if (!settled.closed) clear_success("untangled_loops");
  if (!settled.settled) clear_success("assemble: slivers still trimmed in the last round");
  std::vector<Polygon> out;
  out.reserve(settled.loops.size());
  // Settled loops came through a trim that changed none: one more finds nothing.
  for (OutputLoop& l : settled.loops) emit_polygon(std::move(l.pts), std::move(l.arcs), !settled.settled, out);
  return PolygonSet(std::move(out));
}

bool ClipEngine::clean_ring(std::uint32_t r) {
  std::uint32_t op = rings[r].first;
  std::uint32_t start = op;
  for (std::size_t guard = 0; guard <= 4 * points.size() + 4; ++guard) {
    RingPoint& o = points[op];
    if (o.next == op || (o.next == o.prev && !o.arc.is_arc() && !points[o.next].arc.is_arc())) {
      rings[r].first = kNone;
      return false;
    }
    const std::uint32_t pi = o.prev;
    const std::uint32_t ni = o.next;
    RingPoint& P = points[pi];
    const RingPoint& N = points[ni];
    const Point pp = P.pt();
    const Point op_pt = o.pt();
    const Point np = N.pt();
    // The tests are combined with `&` and `|`, not a branch each: on lattice
    // input most points are collinear yet no spike, and branches would be
    // mispredicted at random. The answers are those of the short-circuit forms.
    const bool near_prev = (std::fabs(op_pt.x - pp.x) < kTol) & (std::fabs(op_pt.y - pp.y) < kTol);
    const bool near_next = (std::fabs(op_pt.x - np.x) < kTol) & (std::fabs(op_pt.y - np.y) < kTol);
    // Within tol of one line. Not "turning by less than tol radians": a
    // long sliver turning back at a tiny angle can still be wider than tol
    // for most of its length, and cutting off its tip leaves the rest of it
    // a loop turned the wrong way.
    const double c = cross(pp, op_pt, np);
    const double d_prev = dist2(pp, op_pt), d_next = dist2(op_pt, np);
    // nearly_collinear's test against the longer of the two, as two tests:
    // the rounded product keeps the order of the two lengths, and a NaN
    // length passes neither (max_of would give the other one).
    const bool collinear = (c * c <= kTol * kTol * d_prev) | (c * c <= kTol * kTol * d_next);
    const double dot = (op_pt.x - pp.x) * (np.x - op_pt.x) + (op_pt.y - pp.y) * (np.y - op_pt.y);
    const bool straight = !P.arc.is_arc() & !o.arc.is_arc();
    const bool spike = straight & collinear & (near_prev | near_next | (dot < 0.0));
    const bool duplicate = (pi != op) & near_prev;
    const bool arc_spike = o.arc.is_arc() && P.arc.is_arc() && o.arc.clockwise != P.arc.clockwise &&
                           (pi == op || !near_point(op_pt, pp)) && !near_point(op_pt, np) &&
                           std::fabs(o.arc.centre.x - P.arc.centre.x) <= kTol &&
                           std::fabs(o.arc.centre.y - P.arc.centre.y) <= kTol;
    if (spike || duplicate || arc_spike) {
      if (rings[r].first == op) rings[r].first = pi;
      if (duplicate || arc_spike) {
        if (P.arc.is_arc() && o.arc.is_arc() && (pi == op || !near_point(op_pt, pp))) {
          if (abs_sweep(o.arc, op_pt, np) > abs_sweep(P.arc, pp, op_pt)) P.arc = o.arc;
        } else {
          P.arc = o.arc;
        }
        P.split_point = P.split_point && o.split_point;
      }
      P.next = ni;
      points[ni].prev = pi;
      op = ni;
      start = ni;
      continue;
    }
    op = ni;
    if (op == start) return true;
  }
  return true;
}

// A ring the sweep closes can still cross itself where two of its straight
// pieces one apart were placed by rounding on either side of each other; such a
// crossing cuts off a loop of about the tolerance's size. Points within the
// tolerance of the other piece touch it and are left alone: they are no
// crossing.
void ClipEngine::fix_self_crossings(std::uint32_t r) {
  std::uint32_t op = rings[r].first;
  for (std::size_t guard = 0; guard <= 4 * points.size() + 4; ++guard) {
    if (points[op].prev == points[points[op].next].next) return;  // three points
    const std::uint32_t pi = points[op].prev;
    const std::uint32_t ni = points[op].next;
    const std::uint32_t mi = points[ni].next;
    const Point P = points[pi].pt();
    const Point O = points[op].pt();
    const Point N = points[ni].pt();
    const Point M = points[mi].pt();
    const bool crossing =
        !points[pi].arc.is_arc() && !points[ni].arc.is_arc() && segments_cross_properly(P, O, N, M, assembly_tol);
    if (!crossing) {
      op = ni;
      if (op == rings[r].first) return;
      continue;
    }
    rings[r].first = pi;
    Point ip;
    const double den = (M.x - N.x) * (O.y - P.y) - (O.x - P.x) * (M.y - N.y);
    if (den == 0.0) {
      ip = O;
    } else {
      const double s = ((P.x - N.x) * (M.y - N.y) - (M.x - N.x) * (P.y - N.y)) / den;
      if (s <= 0.0) {
        ip = P;
      } else if (s >= 1.0) {
        ip = O;
      } else {
        ip = {P.x + s * (O.x - P.x), P.y + s * (O.y - P.y)};
      }
    }
    // Signed areas here are positive counter-clockwise, as the cross product
    // a2 below: a loop cut off at a touch misread as a crossing turns the same
    // way as its ring and is kept, a rounding twist turns the other way.
    double a1 = 0.0;
    double perimeter = 0.0;
    {
      std::uint32_t q = pi;
      for (std::size_t g = 0; g <= points.size(); ++g) {
        const std::uint32_t nq = points[q].next;
        a1 += points[q].x * (points[nq].y - points[points[q].prev].y);
        perimeter += std::sqrt(dist2(points[q].pt(), points[nq].pt()));
        q = nq;
        if (q == pi) break;
      }
      a1 *= 0.5;
    }
    if (is_debris(a1, perimeter)) {
      rings[r].first = kNone;
      return;
    }
    if (near_point(ip, P) || near_point(ip, M)) {
      points[pi].next = mi;
      points[mi].prev = pi;
    } else {
      const std::uint32_t x = new_point(ip, r);
      points[x].prev = pi;
      points[x].next = mi;
      points[pi].next = x;
      points[mi].prev = x;
    }
    points[pi].arc = EdgeArc::straight();
    const double a2 = (O.x - ip.x) * (N.y - ip.y) - (N.x - ip.x) * (O.y - ip.y);
    const double loop_perimeter =
        std::sqrt(dist2(ip, O)) + std::sqrt(dist2(O, N)) + std::sqrt(dist2(N, ip));
    // A loop turned against its ring is a rounding twist unless the rest of
    // the ring encloses it: then it is a hole pinched to its outer ring whose
    // pinch a merge of near points pushed across the hole's edge (an edge
    // lifted by a nanometre over the vertex where the two touched).
    auto enclosed_by_rest = [&] {
      const Point c{(ip.x + O.x + N.x) / 3, (ip.y + O.y + N.y) / 3};
      int w = 0;
      std::uint32_t q = pi;
      for (std::size_t g = 0; g <= points.size(); ++g) {
        const std::uint32_t nq = points[q].next;
        const Point a = points[q].pt(), b = points[nq].pt();
        const double side = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (a.y <= c.y) {
          if (b.y > c.y && side > 0) ++w;
        } else if (b.y <= c.y && side < 0) {
          --w;
        }
        q = nq;
        if (q == pi) break;
      }
      return w != 0;
    };
    if (!is_debris(a2, loop_perimeter) &&
        (std::fabs(a2) > std::fabs(a1) || (a2 > 0.0) == (a1 > 0.0) || enclosed_by_rest())) {
      RingRecord rec;
      rec.index = rings.size();
      rec.owner = rings[r].owner;
      rings.push_back(rec);
      const auto nr = static_cast<std::uint32_t>(rings.size() - 1);
      const std::uint32_t q = new_point(ip, nr);
      points[q].prev = ni;
      points[q].next = op;
      points[op].prev = q;
      points[ni].next = q;
      points[ni].arc = EdgeArc::straight();
      points[op].ring = nr;
      points[ni].ring = nr;
      rings[nr].first = q;
    }
    op = rings[r].first;
  }
}

void ClipEngine::collect_loop(std::uint32_t r, std::vector<OutputLoop>& out) {
  // Gathered in scratch kept between rings, then copied at final size: one
  // allocation per list, not one per doubling.
  std::vector<Point>& pts = loop_pts_scratch;
  std::vector<EdgeArc>& arcs = loop_arcs_scratch;
  pts.clear();
  arcs.clear();
  std::optional<EdgeArc> closing;
  const std::uint32_t first = rings[r].first;
  std::uint32_t q = first;
  for (std::size_t guard = 0; guard <= points.size(); ++guard) {
    const RingPoint& p = points[q];
    if (p.split_point) {
      if (p.arc.is_arc()) {
        if (pts.empty()) {
          closing = p.arc;
        } else {
          arcs.back() = p.arc;
        }
      }
    } else if (!pts.empty() && near_point(p.pt(), pts.back())) {
      arcs.back() = p.arc;
    } else {
      pts.push_back(p.pt());
      arcs.push_back(p.arc);
    }
    q = p.next;
    if (q == first) break;
  }
  if (closing && !pts.empty()) arcs.back() = *closing;
  if (pts.size() > 1 && near_point(pts.front(), pts.back())) {
    pts.pop_back();
    arcs.pop_back();
  }
  if (pts.size() < 2) return;
  // A loop of straight edges keeps no arc list (half of them are straight
  // edges turned round, direction flag set: emit_polygon drops such lists).
  const bool with_arcs = has_arcs && !std::all_of(arcs.begin(), arcs.end(), is_plain_straight);
  out.push_back({std::vector<Point>(pts.begin(), pts.end()),
                 with_arcs ? std::vector<EdgeArc>(arcs.begin(), arcs.end()) : std::vector<EdgeArc>()});
}

void ClipEngine::emit_polygon(std::vector<Point> pts, std::vector<EdgeArc> arcs, bool trim, std::vector<Polygon>& out) {
  if (trim) trim_slivers(pts, arcs);
  if (pts.size() < 2) return;
  bool any_arc = false;
  for (std::size_t k = 0; k < pts.size() && has_arcs && !arcs.empty(); ++k) {
    arcs[k] = repaired_arc(arcs[k], pts[k], pts[k + 1 == pts.size() ? 0 : k + 1]);
    any_arc = any_arc || arcs[k].is_arc();
  }
  if (!any_arc && pts.size() < 3) return;
  if (!any_arc) arcs.clear();
  auto polygon = any_arc ? Polygon::with_arcs(std::move(pts), std::move(arcs)) : Polygon::create(std::move(pts));
  if (!polygon) return;
  if (!any_arc) {
    // The area about the first vertex: about the origin, a nanometre ring at
    // 4e6 would sum products of 1e13 and keep nothing of its own 1e-18.
    double perimeter = 0.0;
    double twice_area = 0.0;
    const auto& v = polygon.value().vertices();
    for (std::size_t k = 0; k < v.size(); ++k) {
      const Point q = v[k + 1 == v.size() ? 0 : k + 1];
      perimeter += std::sqrt(dist2(v[k], q));
      twice_area += (v[k].x - v[0].x) * (q.y - v[0].y) - (q.x - v[0].x) * (v[k].y - v[0].y);
    }
    if (is_debris(0.5 * twice_area, perimeter)) return;
  }
  out.push_back(std::move(polygon).value());
}

}  // namespace kolvo::geometry
