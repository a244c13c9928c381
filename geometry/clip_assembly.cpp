// Assembly of the clip engine's result: each ring record is cleaned of spikes
// and duplicates, split where straight pieces still cross, and built into a
// Polygon with validated arc edges (every centre on its chord's bisector).
#include "geometry/clip_engine.h"

#include <cmath>

namespace kolvo::geometry {

namespace {

double dist2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

double abs_sweep(const EdgeArc& arc, Point p, Point q) {
  const Point c = arc.centre;
  if (dist2(p, c) <= 1e-18) return 0.0;
  return std::fabs(arc_sweep(std::atan2(p.y - c.y, p.x - c.x), std::atan2(q.y - c.y, q.x - c.x), arc.clockwise));
}

// The arc edge p→q made exact, or straight when it cannot be one.
EdgeArc validated_arc(const EdgeArc& arc, Point p, Point q) {
  if (!arc.is_arc()) return arc;
  Point c = arc.centre;
  const double r1 = std::sqrt(dist2(p, c));
  const double r2 = std::sqrt(dist2(q, c));
  const double rmin = std::fmin(r1, r2);
  if (rmin > 1e-9 && std::fabs(r1 - r2) / rmin > 0.1) return EdgeArc::straight();
  const Point d{q.x - p.x, q.y - p.y};
  const double len2 = d.x * d.x + d.y * d.y;
  if (len2 < 1e-18) return arc;
  const Point m{midpoint(p.x, q.x), midpoint(p.y, q.y)};
  const double k = ((c.y - m.y) * d.x - (c.x - m.x) * d.y) / len2;
  c = {m.x - k * d.y, m.y + k * d.x};
  if (dist2(p, c) <= 1e-18) return EdgeArc::straight();
  const EdgeArc moved = EdgeArc::arc(c, arc.clockwise);
  if (std::sqrt(dist2(p, c)) * (1.0 - std::cos(abs_sweep(moved, p, q) / 2.0)) < 1e-9) return EdgeArc::straight();
  return moved;
}

}  // namespace

PolygonSet ClipEngine::assemble() {
  std::vector<Polygon> out;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    if (rings[r].first == kNone) continue;
    if (!clean_ring(r)) continue;
    fix_self_crossings(r);
    if (rings[r].first == kNone) continue;
    if (std::optional<Polygon> p = build_polygon(r)) out.push_back(std::move(*p));
  }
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
    bool spike = false;
    if (!P.arc.is_arc() && !o.arc.is_arc()) {
      const double c = (op_pt.x - pp.x) * (np.y - op_pt.y) - (op_pt.y - pp.y) * (np.x - op_pt.x);
      const bool collinear = std::fabs(c) <= kTol || kTol * kTol * dist2(op_pt, pp) * dist2(np, op_pt) >= c * c;
      const double dot = (op_pt.x - pp.x) * (np.x - op_pt.x) + (op_pt.y - pp.y) * (np.y - op_pt.y);
      spike = collinear && (near_point(op_pt, pp) || near_point(op_pt, np) || dot < 0.0);
    }
    const bool duplicate = pi != op && near_point(op_pt, pp);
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
    const bool crossing = !points[pi].arc.is_arc() && !points[ni].arc.is_arc() &&
                          cross(P, N, M) * cross(O, N, M) < 0.0 && cross(P, O, N) * cross(P, O, M) < 0.0;
    if (!crossing) {
      op = ni;
      if (op == rings[r].first) return;
      continue;
    }
    rings[r].first = pi;
    Point ip;
    const double den = (M.x - N.x) * (O.y - P.y) - (O.x - P.x) * (M.y - N.y);
    if (std::fabs(den) < kTol) {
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
    double a1 = 0.0;
    {
      std::uint32_t q = pi;
      for (std::size_t g = 0; g <= points.size(); ++g) {
        a1 += points[q].x * (points[points[q].prev].y - points[points[q].next].y);
        q = points[q].next;
        if (q == pi) break;
      }
      a1 *= 0.5;
    }
    if (std::fabs(a1) < 2.0) {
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
    if (std::fabs(a2) > 1.0 && (std::fabs(a2) > std::fabs(a1) || (a2 > 0.0) == (a1 > 0.0))) {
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

std::optional<Polygon> ClipEngine::build_polygon(std::uint32_t r) {
  std::vector<Point> pts;
  std::vector<EdgeArc> arcs;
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
  if (pts.size() < 2) return std::nullopt;
  bool any_arc = false;
  for (std::size_t k = 0; k < pts.size(); ++k) {
    arcs[k] = validated_arc(arcs[k], pts[k], pts[(k + 1) % pts.size()]);
    any_arc = any_arc || arcs[k].is_arc();
  }
  if (!any_arc) arcs.clear();
  auto polygon = any_arc ? Polygon::with_arcs(std::move(pts), std::move(arcs)) : Polygon::create(std::move(pts));
  if (!polygon) return std::nullopt;
  return std::move(polygon).value();
}

}  // namespace kolvo::geometry
