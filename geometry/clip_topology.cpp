// The last step of the clip engine's assembly: the closed loops the sweep built
// are taken apart into directed edges and traced again so that the result is a
// valid set of rings whatever the sweep left at touching places.
//
//  - A vertex lying on another edge (of its own loop or another) within the
//    tolerance becomes a vertex of that edge, so touching places are shared
//    vertices.
//  - Two straight edges running between the same two vertices in opposite
//    directions bound nothing between them and are dropped: the regions on
//    either side are one region.
//  - Where several edges meet at one vertex, each arriving edge goes on along
//    the first leaving edge clockwise from where it came in. The traced loops
//    then bound the connected pieces of the filled region one by one: two
//    pieces meeting at points become two rings, and a hole touching its outer
//    ring at two points splits that ring in two.
// When the edges round a vertex do not alternate between arriving and
// leaving (overlapping input the sweep got wrong), that vertex keeps the
// sweep's own order.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "geometry/box_grid.h"
#include "geometry/clip_engine.h"

namespace kolvo::geometry {

namespace {

std::pair<std::uint64_t, std::uint64_t> key_of(Point p) {
  return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0)};  // −0 as 0
}

// Ids of distinct points in one flat open-addressing table: a node-based map
// spends most of untangled_loops' time allocating its nodes.
class PointIds {
 public:
  explicit PointIds(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count + 2) size *= 2;
    keys_.resize(size);
    ids_.assign(size, kNone);
  }
  // The id of p; `fresh` (and true) where p is new.
  std::pair<std::uint32_t, bool> insert(Point p, std::uint32_t fresh) {
    const auto key = key_of(p);
    const std::size_t mask = ids_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(mix(key.first ^ mix(key.second))) & mask;; i = (i + 1) & mask) {
      if (ids_[i] == kNone) {
        keys_[i] = key;
        ids_[i] = fresh;
        return {fresh, true};
      }
      if (keys_[i] == key) return {ids_[i], false};
    }
  }

 private:
  // Every bit of z reaches every bit of the result (the bits of a double with
  // a short mantissa, an integer coordinate, are all high).
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys_;
  std::vector<std::uint32_t> ids_;
};

// The direction an edge leaves its start in (at_end false) or arrives at its
// end in (at_end true): the chord for a straight edge, the tangent for an arc.
Point direction(Point from, Point to, const EdgeArc& arc, bool at_end) {
  if (!arc.is_arc()) return to - from;
  const Point r = (at_end ? to : from) - arc.centre;
  return arc.clockwise ? Point{r.y, -r.x} : Point{-r.y, r.x};
}

// Merges points closer than the tolerance and inserts into each straight edge
// the vertices of any loop that lie on it within on_edge_tolerance, away from
// its ends.
void insert_touching_vertices(std::vector<OutputLoop>& loops) {
  std::size_t count = 0;
  double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  for (const OutputLoop& l : loops) {
    for (const Point& p : l.pts) {
      lo_x = std::fmin(lo_x, p.x), lo_y = std::fmin(lo_y, p.y);
      hi_x = std::fmax(hi_x, p.x), hi_y = std::fmax(hi_y, p.y);
    }
    count += l.pts.size();
  }
  if (count < 3 || !(hi_x >= lo_x) || !(hi_y >= lo_y)) return;
  const double on_edge = on_edge_tolerance(std::fmax(std::fmax(-lo_x, hi_x), std::fmax(-lo_y, hi_y)));
  // Four cells per point: the points lie along curves, not spread over the
  // plane, so one cell per point would leave the cells they fall in crowded.
  BoxGrid grid = BoxGrid::with_extent(lo_x, lo_y, hi_x - lo_x, hi_y - lo_y, 4 * count);
  std::vector<Point> all;
  all.reserve(count);
  for (const OutputLoop& l : loops) {
    for (const Point& p : l.pts) {
      grid.insert(p.x, p.y, p.x, p.y, static_cast<std::uint32_t>(all.size()));
      all.push_back(p);
    }
  }
  // Points within the tolerance of an earlier one become that point, so that
  // rounding cannot leave two copies of one touching place. Among coordinates
  // so large that a point counts as on an edge farther off than the tolerance,
  // points that close are one too: two points a vertex could lie on the edge
  // of both of, yet not be merged, would leave rings overlapping between them.
  bool merged = false;
  for (std::uint32_t id = 0; id < all.size(); ++id) {
    const Point p = all[id];
    std::uint32_t into = id;
    grid.for_each_in_box(p.x - on_edge, p.y - on_edge, p.x + on_edge, p.y + on_edge, [&](std::uint32_t other) {
      if (other < into && std::fabs(all[other].x - p.x) < on_edge && std::fabs(all[other].y - p.y) < on_edge) {
        into = other;
      }
    });
    if (into != id) {
      all[id] = all[into];
      merged = true;
    }
  }
  if (merged) {
    std::size_t id = 0;
    for (OutputLoop& l : loops) {
      std::vector<Point> pts;
      std::vector<EdgeArc> arcs;
      for (std::size_t k = 0; k < l.pts.size(); ++k, ++id) {
        if (!pts.empty() && pts.back() == all[id]) {
          arcs.back() = l.arcs[k];  // the edge of no length gives way to the next
          continue;
        }
        pts.push_back(all[id]);
        arcs.push_back(l.arcs[k]);
      }
      while (pts.size() > 1 && pts.front() == pts.back()) {
        pts.pop_back();
        arcs.pop_back();
      }
      l.pts = std::move(pts);
      l.arcs = std::move(arcs);
    }
  }
  const double cell_w = grid.inv_cell_width > 0 ? 1.0 / grid.inv_cell_width : 0.0;
  // Where a point lies along its edge: measured from the nearer end, since a
  // fraction of the edge's length rounds to 0 or 1 for a point within the
  // tolerance of an end of a long edge at large coordinates.
  struct Split {
    bool second_half;
    double along;  // from the start in the first half, to the end (negative) in the second
    Point p;
  };
  std::vector<Split> splits;
  for (OutputLoop& l : loops) {
    const std::size_t n = l.pts.size();
    std::vector<Point> pts;
    std::vector<EdgeArc> arcs;
    bool changed = false;
    // pts and arcs are filled only once an edge gains a vertex
    for (std::size_t k = 0; k < n; ++k) {
      const Point a = l.pts[k];
      const Point b = l.pts[(k + 1) % n];
      if (changed) {
        pts.push_back(a);
        arcs.push_back(l.arcs[k]);
      }
      if (l.arcs[k].is_arc() || n < 2) continue;
      const Point d = b - a;
      const double len2 = dot(d, d);
      if (len2 < kTol * kTol) continue;
      splits.clear();
      auto visit = [&](std::uint32_t id) {
        const Point v = all[id];
        if (near_point(v, a) || near_point(v, b)) return;
        const double from_a = dot(v - a, d);
        const double to_b = dot(v - b, d);
        if (!(from_a > 0.0 && to_b < 0.0)) return;
        const double c = cross(d, v - a);
        if (c * c > on_edge * on_edge * len2) return;
        for (const Split& s : splits) {
          if (s.p == v) return;
        }
        const bool second = -to_b < from_a;
        splits.push_back({second, second ? to_b : from_a, v});
      };
      // the cells along the edge, column by column
      const double x0 = std::fmin(a.x, b.x) - on_edge, x1 = std::fmax(a.x, b.x) + on_edge;
      const std::uint32_t c0 = grid.col_of(x0), c1 = grid.col_of(x1);
      for (std::uint32_t c = c0; c <= c1; ++c) {
        double ya = a.y, yb = b.y;
        if (cell_w > 0 && d.x != 0.0) {
          // the stretch of the edge within on_edge of the column in x: a point
          // of the column can lie that far beside the edge's part in the next
          // column (an edge just right of a column's border, a point just left)
          const double cx0 = std::fmax(x0, grid.min_x + c * cell_w - on_edge);
          const double cx1 = std::fmin(x1, grid.min_x + (c + 1.0) * cell_w + on_edge);
          const double t0 = std::clamp((cx0 - a.x) / d.x, 0.0, 1.0);
          const double t1 = std::clamp((cx1 - a.x) / d.x, 0.0, 1.0);
          ya = a.y + t0 * d.y;
          yb = a.y + t1 * d.y;
        }
        const std::uint32_t r0 = grid.row_of(std::fmin(ya, yb) - on_edge);
        const std::uint32_t r1 = grid.row_of(std::fmax(ya, yb) + on_edge);
        for (std::uint32_t r = r0; r <= r1; ++r) grid.for_each_in_cell(c + r * grid.cols, visit);
      }
      if (splits.empty()) continue;
      if (!changed) {
        pts.assign(l.pts.begin(), l.pts.begin() + static_cast<std::ptrdiff_t>(k + 1));
        arcs.assign(l.arcs.begin(), l.arcs.begin() + static_cast<std::ptrdiff_t>(k + 1));
        changed = true;
      }
      std::sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) {
        return x.second_half != y.second_half ? y.second_half : x.along < y.along;
      });
      for (const Split& s : splits) {
        pts.push_back(s.p);
        arcs.push_back(EdgeArc::straight());
      }
    }
    if (changed) {
      l.pts = std::move(pts);
      l.arcs = std::move(arcs);
    }
  }
}

}  // namespace

std::vector<OutputLoop> untangled_loops(std::vector<OutputLoop> loops) {
  insert_touching_vertices(loops);
  struct HalfEdge {
    std::uint32_t from = 0;  // vertex ids
    std::uint32_t to = 0;
    std::uint32_t next = kNone;  // the following edge of its loop
    EdgeArc arc;
    bool dropped = false;
  };
  std::vector<Point> vertex_pts;
  std::vector<HalfEdge> edges;
  std::size_t total = 0;
  for (const OutputLoop& l : loops) total += l.pts.size();
  PointIds ids(total);
  auto id_of = [&](Point p) {
    const auto [id, fresh] = ids.insert(p, static_cast<std::uint32_t>(vertex_pts.size()));
    if (fresh) vertex_pts.push_back(p);
    return id;
  };
  vertex_pts.reserve(total);
  edges.reserve(total);
  for (const OutputLoop& l : loops) {
    const std::size_t n = l.pts.size();
    if (n < 2) continue;
    const auto first = static_cast<std::uint32_t>(edges.size());
    std::uint32_t prev_vertex = id_of(l.pts[0]);
    const std::uint32_t first_vertex = prev_vertex;
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t to = k + 1 < n ? id_of(l.pts[k + 1]) : first_vertex;
      HalfEdge e;
      e.from = prev_vertex;
      e.to = to;
      e.arc = l.arcs[k];
      e.next = k + 1 < n ? static_cast<std::uint32_t>(edges.size() + 1) : first;
      edges.push_back(e);
      prev_vertex = to;
    }
  }
  const std::size_t nv = vertex_pts.size();
  // Leaving edges by vertex, in a flat list (counting sort).
  std::vector<std::uint32_t> out_start(nv + 1, 0);
  for (const HalfEdge& e : edges) ++out_start[e.from + 1];
  bool shared = false;
  for (std::size_t v = 0; v < nv; ++v) {
    shared = shared || out_start[v + 1] > 1;
    out_start[v + 1] += out_start[v];
  }
  // Every vertex met once: the loops are already simple and apart.
  if (!shared) return loops;
  std::vector<std::uint32_t> out_list(edges.size());
  {
    std::vector<std::uint32_t> fill(out_start.begin(), out_start.end() - 1);
    for (std::uint32_t e = 0; e < edges.size(); ++e) out_list[fill[edges[e].from]++] = e;
  }
  // Opposite straight edges between the same two vertices cancel.
  for (std::uint32_t e = 0; e < edges.size(); ++e) {
    HalfEdge& x = edges[e];
    if (x.dropped || x.arc.is_arc() || x.from == x.to) continue;
    for (std::uint32_t k = out_start[x.to]; k < out_start[x.to + 1]; ++k) {
      HalfEdge& y = edges[out_list[k]];
      if (y.dropped || y.arc.is_arc() || y.to != x.from) continue;
      x.dropped = true;
      y.dropped = true;
      break;
    }
  }
  // A straight edge taken twice in one direction overlaps itself: two loops
  // both took a sub-tolerance edge, or crossed within it. Where one copy and
  // two more kept edges close a triangle narrower than the tolerance, that
  // triangle covers nothing and is dropped, which leaves each of its vertices
  // met by one arriving and one leaving edge more.
  auto kept_straight = [&](std::uint32_t e) { return !edges[e].dropped && !edges[e].arc.is_arc(); };
  for (std::uint32_t e = 0; e < edges.size(); ++e) {
    const HalfEdge& x = edges[e];
    if (!kept_straight(e) || x.from == x.to) continue;
    bool twice = false;
    for (std::uint32_t k = out_start[x.from]; k < out_start[x.from + 1] && !twice; ++k) {
      twice = out_list[k] != e && kept_straight(out_list[k]) && edges[out_list[k]].to == x.to;
    }
    if (!twice) continue;
    const Point u = vertex_pts[x.from];
    const Point v = vertex_pts[x.to];
    bool done = false;
    for (std::uint32_t k = out_start[x.to]; k < out_start[x.to + 1] && !done; ++k) {
      const std::uint32_t z = out_list[k];
      const std::uint32_t w = edges[z].to;
      if (!kept_straight(z) || w == x.from || w == x.to) continue;
      for (std::uint32_t k2 = out_start[w]; k2 < out_start[w + 1] && !done; ++k2) {
        const std::uint32_t q = out_list[k2];
        if (!kept_straight(q) || edges[q].to != x.from) continue;
        const Point p = vertex_pts[w];
        const double perimeter = std::sqrt(dist2(u, v)) + std::sqrt(dist2(v, p)) + std::sqrt(dist2(p, u));
        if (!is_debris(0.5 * cross(v - u, p - u), perimeter)) continue;
        edges[e].dropped = edges[z].dropped = edges[q].dropped = true;
        done = true;
      }
    }
  }
  // Arriving edges by vertex.
  std::vector<std::uint32_t> in_start(nv + 1, 0);
  for (const HalfEdge& e : edges) ++in_start[e.to + 1];
  for (std::size_t v = 0; v < nv; ++v) in_start[v + 1] += in_start[v];
  std::vector<std::uint32_t> in_list(edges.size());
  {
    std::vector<std::uint32_t> fill(in_start.begin(), in_start.end() - 1);
    for (std::uint32_t e = 0; e < edges.size(); ++e) in_list[fill[edges[e].to]++] = e;
  }
  // The successor of each kept edge: the next kept edge of its loop where its
  // end is met once, the tight turn where it is met more often.
  std::vector<std::uint32_t> succ(edges.size(), kNone);
  struct Around {
    double angle;
    std::uint32_t edge;
    bool leaving;
  };
  std::vector<Around> around;
  std::vector<bool> taken_scratch;
  for (std::uint32_t v = 0; v < nv; ++v) {
    // Most vertices are met by one kept edge each way: no angles needed.
    std::uint32_t only_out = kNone, only_in = kNone, kept_out = 0, kept_in = 0;
    for (std::uint32_t k = out_start[v]; k < out_start[v + 1]; ++k) {
      if (!edges[out_list[k]].dropped) only_out = out_list[k], ++kept_out;
    }
    for (std::uint32_t k = in_start[v]; k < in_start[v + 1]; ++k) {
      if (!edges[in_list[k]].dropped) only_in = in_list[k], ++kept_in;
    }
    if (kept_out == 1 && kept_in == 1) {
      succ[only_in] = only_out;
      continue;
    }
    around.clear();
    for (std::uint32_t k = out_start[v]; k < out_start[v + 1]; ++k) {
      const HalfEdge& e = edges[out_list[k]];
      if (e.dropped) continue;
      const Point d = direction(vertex_pts[e.from], vertex_pts[e.to], e.arc, false);
      around.push_back({std::atan2(d.y, d.x), out_list[k], true});
    }
    for (std::uint32_t k = in_start[v]; k < in_start[v + 1]; ++k) {
      const HalfEdge& e = edges[in_list[k]];
      if (e.dropped) continue;
      const Point d = direction(vertex_pts[e.from], vertex_pts[e.to], e.arc, true);
      around.push_back({std::atan2(-d.y, -d.x), in_list[k], false});
    }
    const std::size_t leaving = kept_out;
    bool tight = around.size() > 2 && 2 * leaving == around.size();
    if (tight) {
      std::sort(around.begin(), around.end(), [](const Around& a, const Around& b) { return a.angle < b.angle; });
      for (std::size_t k = 0; k < around.size() && tight; ++k) {
        const Around& a = around[k];
        const Around& b = around[(k + 1) % around.size()];
        tight = a.leaving != b.leaving && a.angle != b.angle;
      }
    }
    if (tight) {
      // clockwise from an arriving edge: the entry before it
      for (std::size_t k = 0; k < around.size(); ++k) {
        if (around[k].leaving) continue;
        succ[around[k].edge] = around[(k + around.size() - 1) % around.size()].edge;
      }
      continue;
    }
    // The sweep's own order where it still holds; any free leaving edge else.
    std::vector<bool>& taken = taken_scratch;
    taken.assign(out_start[v + 1] - out_start[v], false);
    auto take = [&](std::uint32_t edge) {
      for (std::uint32_t k = out_start[v]; k < out_start[v + 1]; ++k) {
        if (out_list[k] == edge && !taken[k - out_start[v]]) {
          taken[k - out_start[v]] = true;
          return true;
        }
      }
      return false;
    };
    std::vector<std::uint32_t> pending;
    for (std::uint32_t k = in_start[v]; k < in_start[v + 1]; ++k) {
      const std::uint32_t e = in_list[k];
      if (edges[e].dropped) continue;
      const std::uint32_t n = edges[e].next;
      if (!edges[n].dropped && take(n)) {
        succ[e] = n;
      } else {
        pending.push_back(e);
      }
    }
    for (const std::uint32_t e : pending) {
      for (std::uint32_t k = out_start[v]; k < out_start[v + 1]; ++k) {
        if (!edges[out_list[k]].dropped && !taken[k - out_start[v]]) {
          taken[k - out_start[v]] = true;
          succ[e] = out_list[k];
          break;
        }
      }
    }
  }
  std::vector<OutputLoop> out;
  std::vector<bool> used(edges.size(), false);
  for (std::uint32_t e0 = 0; e0 < edges.size(); ++e0) {
    if (used[e0] || edges[e0].dropped) continue;
    OutputLoop l;
    std::uint32_t e = e0;
    for (std::size_t guard = 0; guard <= edges.size() && e != kNone && !used[e]; ++guard) {
      used[e] = true;
      l.pts.push_back(vertex_pts[edges[e].from]);
      l.arcs.push_back(edges[e].arc);
      e = succ[e];
    }
    if (l.pts.size() >= 2) out.push_back(std::move(l));
  }
  return out;
}

}  // namespace kolvo::geometry
