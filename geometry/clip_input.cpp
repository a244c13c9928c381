// Reading rings into the clip engine: y snapping, merging of near points,
// splitting arcs at their highest and lowest points, finding local minima.
#include "geometry/clip_engine.h"

#include <cmath>
#include <limits>

namespace kolvo::geometry {

namespace {

constexpr double kHalfPi = 1.5707963267948966192313216916398;
constexpr double kThreeHalfPi = 4.7123889803846898576939650749193;

EdgeArc arc_of_input_edge(const Polygon& polygon, std::size_t i) {
  const auto& arcs = polygon.edge_arcs();
  if (i < arcs.size() && arcs[i].kind == EdgeArcKind::Arc) return arcs[i];
  return EdgeArc::straight();
}

}  // namespace

ClipEngine::ClipEngine() : beam_bottom(std::numeric_limits<double>::infinity()) {}

void ClipEngine::reset() {
  vertices.clear();
  minima.clear();
  minimum_order.clear();
  minimum_order_buffer.clear();
  sorted_minima.clear();
  next_minimum = 0;
  scanlines.clear();
  edges.clear();
  ending_at.clear();
  head = kNone;
  walk_from = kNone;
  walk_from_max_x = 0.0;
  horizontal_top = kNone;
  crossings.clear();
  node_buffer.clear();
  sort_items.clear();
  sort_buffer.clear();
  beam_intervals.clear();
  arc_heights.clear();
  points.clear();
  rings.clear();
  loop_pts_scratch.clear();
  loop_arcs_scratch.clear();
  registry.clear();
  beam_bottom = std::numeric_limits<double>::infinity();
  beam_x_ready = false;
  first_top_edge = kNone;
  top_edge_count = 0;
  op = ClipOp::Union;
  fill = FillRule::NonZero;
  succeeded = true;
  has_arcs = false;
  assembly_tol = kTol;
  advances_left = 0;
}

std::size_t ClipEngine::retained_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return bytes(vertices) + bytes(minima) + bytes(minimum_order) + bytes(minimum_order_buffer) +
         bytes(sorted_minima) + scanlines.capacity_bytes() +
         bytes(edges) + bytes(ending_at) + bytes(crossings) + bytes(node_buffer) + bytes(sort_items) +
         bytes(sort_buffer) + bytes(beam_intervals) + bytes(arc_heights) + bytes(points) + bytes(rings) +
         bytes(loop_pts_scratch) + bytes(loop_arcs_scratch) + registry.capacity_bytes();
}

std::uint32_t ClipEngine::succ(std::uint32_t v) const {
  const SweepVertex& s = vertices[v];
  return (!s.is(SweepVertex::kSplit) && s.split_next != kNone) ? s.split_next : s.next;
}

std::uint32_t ClipEngine::pred(std::uint32_t v) const {
  const SweepVertex& s = vertices[v];
  return (!s.is(SweepVertex::kSplit) && s.split_prev != kNone) ? s.split_prev : s.prev;
}

void ClipEngine::add_paths(const std::vector<Polygon>& polygons, PathRole role) {
  std::size_t total = vertices.size();
  for (const Polygon& p : polygons) total += p.size() + (p.has_arcs() ? p.size() : 0);
  registry.reserve(total - vertices.size());
  vertices.reserve(total);
  for (const Polygon& p : polygons) add_ring(p, role);
}

void ClipEngine::add_ring(const Polygon& polygon, PathRole role) {
  const auto& input = polygon.vertices();
  const std::size_t n = input.size();
  if (n < 2) return;
  auto append = [&](Point p) {
    SweepVertex v;
    v.x = p.x;
    v.y = registry.snap_y(p.y);
    vertices.push_back(v);
    return static_cast<std::uint32_t>(vertices.size() - 1);
  };
  const std::uint32_t h = append(input[0]);
  std::uint32_t m = h;
  for (std::size_t i = 1; i < n; ++i) {
    const double sx = input[i].x;
    const double sy = registry.snap_y(input[i].y);
    if (std::fabs(sx - vertices[m].x) < kTol && std::fabs(sy - vertices[m].y) < kTol) continue;
    SweepVertex v;
    v.x = sx;
    v.y = sy;
    v.prev = m;
    vertices.push_back(v);
    const auto w = static_cast<std::uint32_t>(vertices.size() - 1);
    vertices[m].next = w;
    vertices[m].arc = arc_of_input_edge(polygon, i - 1);
    m = w;
  }
  if (m == h) return;
  if (std::fabs(vertices[m].x - vertices[h].x) < kTol && std::fabs(vertices[m].y - vertices[h].y) < kTol) {
    m = vertices[m].prev;
  } else {
    vertices[m].arc = arc_of_input_edge(polygon, n - 1);
  }
  vertices[m].next = h;
  vertices[h].prev = m;
  if (m == h) return;
  const std::uint32_t start = remove_spikes(h);
  if (start == kNone) return;
  split_arcs(start);
  find_local_minima(start, role);
}

// A straight vertex where the ring turns back along its own line encloses
// nothing; snapping heights can make such spikes (a step one tolerance high
// flattened onto its neighbour's level), and a level run that doubles back
// over itself would be swept twice. Each one is cut out, and points it leaves
// together merge, until none is left. Returns the ring's remaining first
// vertex, or kNone when nothing with an area is left.
std::uint32_t ClipEngine::remove_spikes(std::uint32_t h) {
  std::uint32_t v = h;
  std::size_t left = 0;
  for (std::uint32_t w = vertices[h].next; w != h; w = vertices[w].next) ++left;
  ++left;
  for (std::size_t steps = 0; steps <= 4 * left + 4; ++steps) {
    if (left < 3) {
      // two vertices bound an area only through an arc
      const bool arc = vertices[v].arc.is_arc() || vertices[vertices[v].next].arc.is_arc();
      return arc && left == 2 ? h : kNone;
    }
    const std::uint32_t p = vertices[v].prev;
    const std::uint32_t n = vertices[v].next;
    const bool straight = !vertices[p].arc.is_arc() && !vertices[v].arc.is_arc();
    const Point a = vertices[p].pt(), b = vertices[v].pt(), c = vertices[n].pt();
    const bool spike = straight && nearly_collinear(a, b, c) && dot(b - a, c - b) < 0.0;
    const bool repeat = near_point(a, b);
    if (!spike && !repeat) {
      v = n;
      if (v == h) return h;
      continue;
    }
    // cut v out: p now runs straight to n
    if (repeat) vertices[p].arc = vertices[v].arc;
    vertices[p].next = n;
    vertices[n].prev = p;
    --left;
    if (v == h) h = p;
    v = p;
  }
  return h;
}



void ClipEngine::split_arcs(std::uint32_t first) {
  std::uint32_t s = first;
  do {
    const std::uint32_t e = vertices[s].next;
    if (vertices[s].arc.is_arc()) {
      has_arcs = true;
      const EdgeArc arc = vertices[s].arc;
      const Point sp = vertices[s].pt();
      const Point ep = vertices[e].pt();
      const Point c = arc.centre;
      const double dx = sp.x - c.x;
      const double dy = sp.y - c.y;
      if (dx * dx + dy * dy <= 1e-18) {
        vertices[s].arc = EdgeArc::straight();
      } else {
        const double r = std::sqrt(dx * dx + dy * dy);
        const double a0 = std::atan2(dy, dx);
        const double a1 = std::atan2(ep.y - c.y, ep.x - c.x);
        const double sweep = arc_sweep(a0, a1, arc.clockwise);
        struct Candidate {
          Point p;
          double distance;
        };
        Candidate found[2];
        int count = 0;
        for (double theta : {kHalfPi, kThreeHalfPi}) {
          const double distance = reduce_angle(sweep > 0.0 ? theta - a0 : a0 - theta);
          if (std::fabs(sweep) + 1e-9 < distance) continue;
          Point p{c.x + r * std::cos(theta), c.y + r * std::sin(theta)};
          if (near_point(p, sp) || near_point(p, ep)) continue;
          found[count++] = {p, distance};
        }
        // at equal distances the lowest point (3π/2, tested second) comes first
        if (count == 2 && found[1].distance <= found[0].distance) std::swap(found[0], found[1]);
        std::uint32_t last = s;
        for (int k = 0; k < count; ++k) {
          SweepVertex v;
          Point snapped = registry.snap(found[k].p.x, found[k].p.y);
          v.x = snapped.x;
          v.y = snapped.y;
          v.arc = arc;
          v.flags = SweepVertex::kSplit;
          v.prev = last;
          vertices.push_back(v);
          const auto idx = static_cast<std::uint32_t>(vertices.size() - 1);
          if (last == s) {
            vertices[s].split_next = idx;
          } else {
            vertices[last].next = idx;
          }
          last = idx;
        }
        if (count > 0) {
          vertices[last].next = e;
          vertices[e].split_prev = last;
        }
      }
    }
    s = e;
  } while (s != first);
}

void ClipEngine::make_local_minimum(std::uint32_t v, PathRole role) {
  if (vertices[v].is(SweepVertex::kLocalMin)) return;
  vertices[v].flags |= SweepVertex::kLocalMin;
  minima.push_back({v, role});
}

void ClipEngine::find_local_minima(std::uint32_t h, PathRole role) {
  const double hy = vertices[h].y;
  std::uint32_t p = pred(h);
  while (true) {
    if (p == h) return;  // flat within the tolerance: takes no part in the sweep
    if (std::fabs(vertices[p].y - hy) >= kTol) break;
    p = pred(p);
  }
  const bool first_rising = vertices[p].y > hy;
  bool rising = first_rising;
  std::uint32_t v = h;
  // bounded by the ring's size, so a damaged ring cannot loop for ever
  for (std::size_t guard = 0; guard <= vertices.size(); ++guard) {
    const std::uint32_t w = succ(v);
    if (w == h) break;
    // Heights are registered values: distinct ones lie at least tol apart, and
    // the differences below are exact, so this agrees with every level test.
    if (vertices[w].y - vertices[v].y >= kTol && rising) {
      vertices[v].flags |= SweepVertex::kLocalMax;
      rising = false;
    } else if (vertices[v].y - vertices[w].y >= kTol && !rising) {
      make_local_minimum(v, role);
      rising = true;
    }
    v = w;
  }
  if (rising != first_rising) {
    if (first_rising) {
      make_local_minimum(v, role);
    } else {
      vertices[v].flags |= SweepVertex::kLocalMax;
    }
  }
}

}  // namespace kolvo::geometry
