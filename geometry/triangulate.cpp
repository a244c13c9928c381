#include "geometry/triangulate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "geometry/box_grid.h"
#include "geometry/measures.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace {

constexpr std::uint32_t kNoVertex = std::numeric_limits<std::uint32_t>::max();


// Inside the triangle or on its border: not both a negative and a positive side test.
bool is_in_triangle(Point p, Point a, Point b, Point c) {
  const double d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
  const bool has_neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool has_pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(has_neg && has_pos);
}

// Orders doubles by the IEEE 754 total order (-NaN < -inf < ... < -0 < +0 < ... < NaN).
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

double max_x_of(const std::vector<Point>& ring) {
  double m = -std::numeric_limits<double>::infinity();
  for (const Point& p : ring) m = ieee_max(m, p.x);
  return m;
}

// The ring under construction while holes are joined. Links are indices into
// `points`; an edge is named by its start vertex and runs to next[start].
struct JoiningRing {
  std::vector<Point> points;
  std::vector<std::uint32_t> prev;
  std::vector<std::uint32_t> next;
  // A bridge copies its two end vertices. `origin` names the face vertex a
  // vertex was copied from (itself for face vertices); `next_copy` chains the
  // copies of one face vertex, starting at that vertex.
  std::vector<std::uint32_t> origin;
  std::vector<std::uint32_t> next_copy;
  BoxGrid edge_grid;
  BoxGrid vertex_grid;
  double eps = 0;

  // Only the x range is widened: the grid serves horizontal rays.
  void insert_edge(std::uint32_t i) {
    const Point p = points[i], q = points[next[i]];
    edge_grid.insert(std::fmin(p.x, q.x) - eps, std::fmin(p.y, q.y), std::fmax(p.x, q.x) + eps,
                     std::fmax(p.y, q.y), i);
  }
  void insert_vertex(std::uint32_t v) { vertex_grid.insert(points[v].x, points[v].y, points[v].x, points[v].y, v); }

  bool is_reflex(std::uint32_t v) const {
    const Point a = points[prev[v]];
    return cross(points[v] - a, points[next[v]] - a) < 0;
  }

  // Whether the direction from v to p points into the face between v's two
  // edges (the ring runs counter-clockwise, the face on its left).
  bool wedge_contains(std::uint32_t v, Point p) const {
    const Point c = points[v], to_next = points[next[v]] - c, to_prev = points[prev[v]] - c, d = p - c;
    if (is_reflex(v)) return cross(to_next, d) > 0 || cross(d, to_prev) > 0;
    return cross(to_next, d) > 0 && cross(d, to_prev) > 0;
  }

  // Of v and the other copies of its face vertex, the one whose wedge holds
  // the direction to p; v when none does. Every bridge at a vertex splits its
  // wedge, so the copies' wedges share out the face vertex's wedge between
  // them, and a bridge spliced in at any other copy would cross the earlier
  // bridges there.
  std::uint32_t copy_facing(std::uint32_t v, Point p) const {
    for (std::uint32_t c = origin[v]; c != kNoVertex; c = next_copy[c]) {
      if (wedge_contains(c, p)) return c;
    }
    return v;
  }

  void bridge_hole(const std::vector<Point>& hole);
};

struct RayHit {
  double x;
  std::uint32_t edge;
};

void JoiningRing::bridge_hole(const std::vector<Point>& hole) {
  // 1. The hole's rightmost vertex (the first of equals).
  std::size_t h_index = 0;
  for (std::size_t i = 1; i < hole.size(); ++i) {
    if (hole[i].x > hole[h_index].x) h_index = i;
  }
  const Point h = hole[h_index];

  // 2. The nearest edge a rightward ray from it meets, scanning one grid row.
  std::optional<RayHit> best;
  const std::uint32_t row = edge_grid.row_of(h.y);
  for (std::uint32_t col = edge_grid.col_of(h.x); col < edge_grid.cols; ++col) {
    edge_grid.for_each_in_cell(col + row * edge_grid.cols, [&](std::uint32_t i) {
      const Point a = points[i], b = points[next[i]];
      if ((h.y < a.y) == (h.y < b.y)) return;
      const double x = a.x + (b.x - a.x) * ((h.y - a.y) / (b.y - a.y));
      if (!(x > h.x)) return;
      if (!best || x < best->x || (x == best->x && i < best->edge)) best = RayHit{x, i};
    });
    if (best && col >= edge_grid.col_of(best->x)) break;
  }
  if (!best) return;  // nothing to join to: the hole is left out

  // 3. The hit edge's end farther right.
  const std::uint32_t a_index = best->edge, b_index = next[best->edge];
  const std::uint32_t m = points[a_index].x >= points[b_index].x ? a_index : b_index;

  // 4. A reflex vertex inside the triangle H, hit, M may hide M from H: take
  // the one at the smallest angle from the ray, the nearest on a tie.
  const Point hit{best->x, h.y};
  const Point mp = points[m];
  auto angle_of = [&](Point v) { return std::atan2(std::fabs(v.y - h.y), v.x - h.x); };
  auto dist_of = [&](Point v) { return (v.x - h.x) * (v.x - h.x) + (v.y - h.y) * (v.y - h.y); };
  std::uint32_t join = m;
  double join_angle = angle_of(mp), join_dist = dist_of(mp);
  const double lo_x = std::fmin(h.x, std::fmin(hit.x, mp.x)) - eps, hi_x = std::fmax(h.x, std::fmax(hit.x, mp.x)) + eps;
  const double lo_y = std::fmin(h.y, mp.y) - eps, hi_y = std::fmax(h.y, mp.y) + eps;
  vertex_grid.for_each_in_box(lo_x, lo_y, hi_x, hi_y, [&](std::uint32_t v) {
    if (v == m || v >= points.size() || !is_reflex(v) || !is_in_triangle(points[v], h, hit, mp)) return;
    const double angle = angle_of(points[v]), dist = dist_of(points[v]);
    const bool replaces = angle < join_angle - 1e-12 ||
                          (std::fabs(angle - join_angle) <= 1e-12 &&
                           (dist < join_dist || (dist == join_dist && v < join)));
    if (replaces) join = v, join_angle = angle, join_dist = dist;
  });

  // 5. A join vertex that earlier bridges copied: the copy facing H.
  join = copy_facing(join, h);

  // 6. Splice the hole in: J -> H -> ... -> (before H) -> H' -> J' -> o, the
  // primed copies nudged sideways so the two bridge edges do not coincide.
  // J' is nudged from the face vertex J copies, never from an earlier copy:
  // nudges that added up from bridge to bridge would carry a copy across an
  // earlier bridge's return edge and turn that slit inside out.
  const std::uint32_t source = origin[join];
  const Point jp = points[source];
  const std::uint32_t after = next[join];
  const double dx = h.x - jp.x, dy = h.y - jp.y, len = std::hypot(dx, dy);
  const Point offset = len > 0 ? Point{1e-7 * dy / len, 1e-7 * -dx / len} : Point{0, 0};
  const auto first = static_cast<std::uint32_t>(points.size());
  const std::size_t k = hole.size();
  for (std::size_t i = 0; i < k; ++i) points.push_back(hole[(h_index + i) % k]);
  points.push_back({h.x + offset.x, h.y + offset.y});
  points.push_back({jp.x + offset.x, jp.y + offset.y});
  const auto last = static_cast<std::uint32_t>(points.size() - 1);
  prev.resize(points.size(), kNoVertex);
  next.resize(points.size(), kNoVertex);
  origin.resize(points.size());
  next_copy.resize(points.size(), kNoVertex);
  for (std::uint32_t v = first; v < last - 1; ++v) origin[v] = v;
  origin[last - 1] = first;
  next_copy[last - 1] = next_copy[first];
  next_copy[first] = last - 1;
  origin[last] = source;
  next_copy[last] = next_copy[source];
  next_copy[source] = last;
  next[join] = first;
  prev[first] = join;
  for (std::uint32_t v = first; v < last; ++v) {
    next[v] = v + 1;
    prev[v + 1] = v;
  }
  next[last] = after;
  prev[after] = last;

  // 7. The grids only grow: edge J is listed again in its new form.
  insert_edge(join);
  for (std::uint32_t v = first; v <= last; ++v) {
    insert_vertex(v);
    insert_edge(v);
  }
}

// The single ring left after joining, clipped ear by ear.
struct EarClipper {
  std::vector<Point> points;
  std::vector<std::uint32_t> prev;
  std::vector<std::uint32_t> next;
  std::vector<bool> removed;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::optional<BoxGrid> grid;  // only for rings of 81 vertices or more

  double turn(std::uint32_t v) const {
    const Point a = points[prev[v]];
    return cross(points[v] - a, points[next[v]] - a);
  }

  void unlink(std::uint32_t v) {
    next[prev[v]] = next[v];
    prev[next[v]] = prev[v];
    removed[v] = true;
  }

  bool ear_blocked_by(std::uint32_t v, std::uint32_t p, std::uint32_t e, std::uint32_t q, const Rect& box) const {
    const Point pv = points[v];
    if (pv.x < box.min_x || pv.x > box.max_x || pv.y < box.min_y || pv.y > box.max_y) return false;
    if (v == p || v == e || v == q) return false;
    if (pv == points[p] || pv == points[e] || pv == points[q]) return false;
    if (turn(v) > 0) return false;  // only reflex or collinear vertices can poke into an ear
    return is_in_triangle(pv, points[p], points[e], points[q]);
  }

  bool is_ear(std::uint32_t p, std::uint32_t e, std::uint32_t q) const {
    if (!(turn(e) > 0)) return false;
    const Point a = points[p], b = points[e], c = points[q];
    const Rect box{std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                   std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y))};
    bool blocked = false;
    if (grid) {
      grid->for_each_in_box(box.min_x, box.min_y, box.max_x, box.max_y, [&](std::uint32_t v) {
        if (!blocked && v < points.size() && !removed[v]) blocked = ear_blocked_by(v, p, e, q, box);
      });
    } else {
      for (std::uint32_t v = next[q]; v != p && !blocked; v = next[v]) blocked = ear_blocked_by(v, p, e, q, box);
    }
    return !blocked;
  }

  // Clips ears from `start` on; returns none when the ring is used up, else the
  // vertex after which a full pass found no ear.
  std::optional<std::uint32_t> clip_ears(std::uint32_t start) {
    std::uint32_t s = start, pos = start;
    while (true) {
      if (prev[pos] == next[pos]) return std::nullopt;
      const std::uint32_t p = prev[pos], e = pos, q = next[pos];
      if (is_ear(p, e, q)) {
        triangles.push_back({p, e, q});
        unlink(e);
        s = pos = next[q];
        continue;
      }
      if (next[pos] == s) return s;
      pos = next[pos];
    }
  }

  // Drops duplicate and exactly collinear vertices that stall the clipping,
  // then tries once more from where the walk stopped.
  void clean_up_and_retry(std::uint32_t start) {
    std::size_t remaining = 0;
    for (bool r : removed) remaining += r ? 0 : 1;
    std::uint32_t cur = start;
    std::size_t clean_run = 0;
    while (remaining > 1 && clean_run < remaining) {
      const std::uint32_t after = next[cur], before = prev[cur];
      if (points[cur] == points[after] || turn(cur) == 0) {
        unlink(cur);
        --remaining;
        cur = before;
        clean_run = 0;
      } else {
        cur = after;
        ++clean_run;
      }
    }
    (void)clip_ears(cur);
  }
};

}  // namespace

std::vector<Triangle> triangulate(const std::vector<Point>& outer,
                                  const std::vector<std::vector<Point>>& holes_in) {
  if (outer.empty()) return {};
  std::vector<std::vector<Point>> holes;
  for (const auto& hole : holes_in) {
    if (hole.size() >= 3) holes.push_back(hole);
  }
  std::stable_sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) {
    return total_order_key(max_x_of(a)) > total_order_key(max_x_of(b));
  });

  // Bounds, tolerance and the two grids of the joining ring.
  double lo_x = outer[0].x, lo_y = outer[0].y, hi_x = outer[0].x, hi_y = outer[0].y;
  std::uint64_t count = outer.size();
  auto widen = [&](const std::vector<Point>& ring) {
    for (const Point& p : ring) {
      lo_x = ieee_min(lo_x, p.x), lo_y = ieee_min(lo_y, p.y);
      hi_x = ieee_max(hi_x, p.x), hi_y = ieee_max(hi_y, p.y);
    }
  };
  widen(outer);
  for (const auto& hole : holes) {
    widen(hole);
    count += hole.size() + 2;
  }
  const double width = hi_x - lo_x, height = hi_y - lo_y;
  JoiningRing ring;
  ring.eps = 1e-9 * std::fmax(width, height);
  ring.edge_grid = BoxGrid::with_extent(lo_x, lo_y, width, height, count);
  ring.vertex_grid = BoxGrid::with_extent(lo_x, lo_y, width, height, count);
  const auto n_outer = static_cast<std::uint32_t>(outer.size());
  ring.points = outer;
  ring.prev.resize(n_outer);
  ring.next.resize(n_outer);
  ring.origin.resize(n_outer);
  ring.next_copy.assign(n_outer, kNoVertex);
  for (std::uint32_t i = 0; i < n_outer; ++i) {
    ring.prev[i] = (i + n_outer - 1) % n_outer;
    ring.next[i] = (i + 1) % n_outer;
    ring.origin[i] = i;
  }
  for (std::uint32_t i = 0; i < n_outer; ++i) ring.insert_vertex(i);
  for (std::uint32_t i = 0; i < n_outer; ++i) ring.insert_edge(i);

  for (auto& hole : holes) {
    if (shoelace_area(hole) > 0) std::reverse(hole.begin(), hole.end());
    ring.bridge_hole(hole);
  }

  // The joined ring, compacted into ring order.
  EarClipper clipper;
  for (std::uint32_t v = 0;;) {
    clipper.points.push_back(ring.points[v]);
    v = ring.next[v];
    if (v == 0 || v == kNoVertex || clipper.points.size() > ring.points.size()) break;
  }
  const auto n = static_cast<std::uint32_t>(clipper.points.size());
  if (n < 3) return {};
  clipper.prev.resize(n);
  clipper.next.resize(n);
  clipper.removed.assign(n, false);
  for (std::uint32_t i = 0; i < n; ++i) {
    clipper.prev[i] = (i + n - 1) % n;
    clipper.next[i] = (i + 1) % n;
  }
  if (n >= 81) {
    double gx0 = clipper.points[0].x, gy0 = clipper.points[0].y, gx1 = gx0, gy1 = gy0;
    for (const Point& p : clipper.points) {
      gx0 = ieee_min(gx0, p.x), gy0 = ieee_min(gy0, p.y);
      gx1 = ieee_max(gx1, p.x), gy1 = ieee_max(gy1, p.y);
    }
    clipper.grid = BoxGrid::with_extent(gx0, gy0, gx1 - gx0, gy1 - gy0, n);
    for (std::uint32_t i = 0; i < n; ++i) {
      clipper.grid->insert(clipper.points[i].x, clipper.points[i].y, clipper.points[i].x, clipper.points[i].y, i);
    }
  }
  if (auto stalled = clipper.clip_ears(0)) clipper.clean_up_and_retry(*stalled);

  std::vector<Triangle> result;
  result.reserve(clipper.triangles.size());
  for (const auto& [a, b, c] : clipper.triangles) {
    result.push_back({clipper.points[a], clipper.points[b], clipper.points[c]});
  }
  return result;
}

}  // namespace kolvo::geometry
