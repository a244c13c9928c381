#include "nest/search/placement_tests.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <ranges>
#include <span>
#include <type_traits>
#include <vector>

#include "base/numeric.h"

namespace kolvo::nest {
namespace {

bool in_range(const PartShape& shape, double x, double y) {
  const Bounds& r = shape.position_range;
  return !(x < r.min_x - 1e-6 || x > r.max_x + 1e-6 || y < r.min_y - 1e-6 || y > r.max_y + 1e-6);
}

bool boxes_apart(const Bounds& shape, double dx, double dy, const Bounds& o) {
  return shape.min_x + dx > o.max_x || shape.max_x + dx < o.min_x || shape.min_y + dy > o.max_y ||
         shape.max_y + dy < o.min_y;
}

// The ring is its box: four corners, each on a corner of the box, each edge
// along an axis.
bool box_ring(const Ring& ring, const Bounds& box) {
  if (ring.size() != 4 || !(box.min_x < box.max_x && box.min_y < box.max_y)) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[(i + 1) % 4];
    if ((p.x != box.min_x && p.x != box.max_x) || (p.y != box.min_y && p.y != box.max_y)) return false;
    if ((p.x == q.x) == (p.y == q.y)) return false;
  }
  return true;
}

// The first of the obstacle's holes that holds the shape moved by (dx, dy), or none.
const ObstacleHole* holding_hole(const PartShape& shape, double dx, double dy, const Obstacle& o) {
  const Bounds& b = shape.in_hole_bounds;
  for (const ObstacleHole& hole : o.holes) {
    const Bounds& h = hole.bounds;
    // In a box-shaped hole, a ring whose box lies strictly inside it has
    // every corner inside by the band test and no edge across the hole's: a
    // panel's window holds most of the small parts in it, each tested at
    // every row of every column there.
    if (b.min_x + dx > h.min_x && b.min_y + dy > h.min_y && b.max_x + dx < h.max_x && b.max_y + dy < h.max_y &&
        box_ring(hole.points, h)) {
      return &hole;
    }
    if (b.min_x + dx >= h.min_x && b.min_y + dy >= h.min_y && b.max_x + dx <= h.max_x && b.max_y + dy <= h.max_y &&
        ring_inside_hole(hole, shape.in_hole_points, dx, dy)) {
      return &hole;
    }
  }
  return nullptr;
}

bool held_by_a_hole(const PartShape& shape, double dx, double dy, const Obstacle& o) {
  return holding_hole(shape, dx, dy, o) != nullptr;
}

// Whether the shape's core moved by (dx, dy) and the obstacle's core share
// some area (kNoBox shares none).
bool cores_meet(const Bounds& k, double dx, double dy, const Bounds& o) {
  return k.min_x + dx < o.max_x && o.min_x < k.max_x + dx && k.min_y + dy < o.max_y && o.min_y < k.max_y + dy;
}

// The corner of one ring inside the other's outline, which settles their
// overlap, noted in the hint; the plain overlap test otherwise.
bool overlaps_noting(const PartShape& shape, double dx, double dy, const Obstacle& obstacle, FitHint* hint) {
  const Ring& ring = shape.collision_points;
  const EdgeBands& ring_bands = shape.collision_bands;
  if (hint == nullptr) return overlaps(ring, ring_bands, dx, dy, obstacle);
  if (shape.rising_ordered && obstacle.falling_ordered) {
    // A corner lies inside the other outline only at a height within its
    // bands (the point test's first comparisons), and in the corners sorted
    // by height those are one run: the walks test only that run.
    const Ring& rising = shape.collision_rising;
    const EdgeBands& bands = obstacle.bands;
    for (auto it = std::partition_point(rising.begin(), rising.end(),
                                        [&](const Point& v) { return v.y + dy < bands.min_y; });
         it != rising.end(); ++it) {
      const double py = it->y + dy;
      if (py > bands.max_y) break;
      if (inside_bands(it->x + dx, py, bands)) {
        *hint = {&obstacle, static_cast<std::size_t>(it - rising.begin()), false, true, true, true};
        return true;
      }
    }
    const Ring& falling = obstacle.falling;
    for (auto it = std::partition_point(falling.begin(), falling.end(),
                                        [&](const Point& w) { return w.y - dy > ring_bands.max_y; });
         it != falling.end(); ++it) {
      const double qy = it->y - dy;
      if (qy < ring_bands.min_y) break;
      if (inside_bands(it->x - dx, qy, ring_bands)) {
        *hint = {&obstacle, static_cast<std::size_t>(it - falling.begin()), true, true, true, true};
        return true;
      }
    }
    return edges_cross(ring, dx, dy, obstacle.bands, obstacle.columns);
  }
  for (std::size_t i = 0; i < ring.size(); ++i)
    if (inside_bands(ring[i].x + dx, ring[i].y + dy, obstacle.bands)) {
      *hint = {&obstacle, i, false, true};
      return true;
    }
  for (std::size_t i = 0; i < obstacle.outline.size(); ++i)
    if (inside_bands(obstacle.outline[i].x - dx, obstacle.outline[i].y - dy, ring_bands)) {
      *hint = {&obstacle, i, true, true};
      return true;
    }
  return edges_cross(ring, dx, dy, obstacle.bands, obstacle.columns);
}

// The hint's corner still lies inside the other ring at this position, so the
// obstacle refuses it (one that might hold the shape in a hole is never
// hinted, as the hole may take it).
bool hint_refuses(const PartShape& shape, double dx, double dy, const FitHint& hint) {
  if (hint.obstacle == nullptr) return false;
  const Obstacle& o = *hint.obstacle;
  if (boxes_apart(shape.collision_bounds, dx, dy, o.bounds) || may_hold_in_hole(shape, o)) return false;
  if (hint.obstacle_corner) {
    const Ring& corners = hint.sorted ? o.falling : o.outline;
    return hint.corner < corners.size() &&
           inside_bands(corners[hint.corner].x - dx, corners[hint.corner].y - dy, shape.collision_bands);
  }
  const Ring& ring = hint.sorted ? shape.collision_rising : shape.collision_points;
  return hint.corner < ring.size() && inside_bands(ring[hint.corner].x + dx, ring[hint.corner].y + dy, o.bands);
}

namespace {

// Below this many edges a band is walked from its start: where the start
// is a guess, a short walk gains little from a good one.
constexpr std::size_t kNearStartEdges = 32;

// Where the vertical line at px crosses the transposed edge (x and y
// exchanged), into yc; false where it does not (the edge's span along x taken
// half open, so a line through a corner crosses one of its two edges).
[[gnu::always_inline]] inline bool column_crossing(const Edge& e, double px, double& yc) {
  const double ax = e.from.y, ay = e.from.x, bx = e.to.y, by = e.to.x;
  if ((px < ax) == (px < bx)) return false;
  yc = by + (px - bx) * (ay - by) / (ax - bx);
  return true;
}

// Each crossing of the vertical line through (px, py) with the edges of px's
// band, given to `visit` as its distance from the point (negative behind it),
// in the transposed bands (x and y exchanged); px lies within the bands. A
// visit that answers false ends the walk, which then answers false. With
// `from_near` the walk starts at the edge whose place in the band is the
// point's height's place in the band's extent, going round towards the side
// it looks to: the same crossings, nearest first where edges come by height
// in ring order (a comb's teeth lying across the column).
template <class Visit>
bool column_crossings(double px, double py, const EdgeBands& columns, bool upward, Visit&& visit,
                      bool from_near = false) {
  const std::int64_t last = static_cast<std::int64_t>(columns.count()) - 1;
  const auto k = static_cast<std::size_t>(kolvo::clamp<std::int64_t>(raw_band(px, columns), 0, last));
  const std::span<const Edge> band = columns.band(k);
  const std::size_t n = band.size();
  std::size_t first = 0;
  bool forward = true;
  if (from_near && n >= kNearStartEdges && !columns.band_min_x.empty()) {
    // The edges' x in the transposed bands is the ring's height.
    const double lo = columns.band_min_x[k], hi = columns.band_max_x[k];
    const bool rising = !(band[n - 1].from.x < band[0].from.x);
    const double t = (rising ? py - lo : hi - py) / (hi - lo) * static_cast<double>(n);
    // Written so that a NaN place starts at the beginning.
    if (t > 0) first = t < static_cast<double>(n) ? static_cast<std::size_t>(t) : n - 1;
    forward = rising == upward;
  }
  // False where the visit ends the walk.
  auto step = [&](const Edge& e) {
    double yc = 0;
    if (!column_crossing(e, px, yc)) return true;
    if constexpr (std::is_same_v<std::invoke_result_t<Visit, double>, bool>) {
      return static_cast<bool>(visit(upward ? yc - py : py - yc));
    } else {
      visit(upward ? yc - py : py - yc);
      return true;
    }
  };
  if (forward) {
    for (std::size_t i = first; i < n; ++i)
      if (!step(band[i])) return false;
    for (std::size_t i = 0; i < first; ++i)
      if (!step(band[i])) return false;
  } else {
    for (std::size_t i = first + 1; i-- > 0;)
      if (!step(band[i])) return false;
    for (std::size_t i = n; i-- > first + 1;)
      if (!step(band[i])) return false;
  }
  return true;
}

// A crossing within this margin behind the point counts as one at the point.
constexpr double kCrossingBehind = 1e-6;

}  // namespace

// The least distance from (px, py) along its vertical line, upward or
// downward, to a crossing of the banded ring's edges; +inf when none. A
// crossing within the margin behind the point counts as one at the point.
double vertical_gap(double px, double py, const EdgeBands& columns, bool upward) {
  if (columns.count() == 0 || px < columns.min_y || px > columns.max_y) return 0;
  double best = std::numeric_limits<double>::infinity();
  column_crossings(px, py, columns, upward, [&](double d) {
    if (d > -kCrossingBehind && d < best) best = d > 0 ? d : 0;
  });
  return best;
}

template <class List, class Get>
bool fits_in(const PartShape& shape, double x, double y, const List& obstacles, Get get, FitHint* hint = nullptr) {
  if (hint != nullptr) hint->holds = hint->fresh = false;
  if (!in_range(shape, x, y)) return false;
  if (obstacles.empty()) return true;
  const double dx = x - shape.bounds.min_x;
  const double dy = y - shape.bounds.min_y;
  if (hint != nullptr && hint_refuses(shape, dx, dy, *hint)) {
    hint->holds = true;
    return false;
  }
  // Cores that meet settle the answer at the cost of a box test, so they are
  // all looked at before any exact test (a holed obstacle has one only for
  // shapes none of its holes can hold: refusing_core).
  for (const auto& item : obstacles)
    if (cores_meet(shape.collision_core, dx, dy, refusing_core(shape, get(item)))) return false;
  // An obstacle whose box is apart from the shape's neither collides nor need
  // hold it; of the rest, those that cannot hold the shape in a hole are
  // tested first, the ones that might on a second run.
  bool may_hold_any = false;
  for (const auto& item : obstacles) {
    const Obstacle& o = get(item);
    if (boxes_apart(shape.collision_bounds, dx, dy, o.bounds)) continue;
    if (may_hold_in_hole(shape, o)) {
      may_hold_any = true;
      continue;
    }
    if (overlaps_noting(shape, dx, dy, o, hint)) return false;
  }
  if (!may_hold_any) return true;
  for (const auto& item : obstacles) {
    const Obstacle& o = get(item);
    if (boxes_apart(shape.collision_bounds, dx, dy, o.bounds) || !may_hold_in_hole(shape, o)) continue;
    if (held_by_a_hole(shape, dx, dy, o)) continue;
    if (overlaps(shape.collision_points, shape.collision_bands, dx, dy, o)) return false;
  }
  return true;
}

// The least distance below `best` along the bands' x from (pu, pw) to an
// edge of the band of pw lying towards smaller x (toward_smaller) or larger
// x; `best` when there is none. Edges just behind the point (within 1e-9)
// count as touching.
[[gnu::always_inline]] inline double ray_gap(double pu, double pw, const EdgeBands& bands, bool toward_smaller,
                                             double best) {
  if (pw < bands.min_y || pw > bands.max_y) return best;
  // The nearest side of the ring's box lies further away than the best gap so far.
  if ((toward_smaller ? pu - bands.max_x : bands.min_x - pu) >= best) return best;
  const std::int64_t i = raw_band(pw, bands);
  if (i < 0 || i >= static_cast<std::int64_t>(bands.count())) return best;
  // Every end of the band's edges behind the point, or at least `best` ahead
  // of it: each edge would be passed over below.
  if (!bands.band_min_x.empty()) {
    const double lo = bands.band_min_x[static_cast<std::size_t>(i)], hi = bands.band_max_x[static_cast<std::size_t>(i)];
    if (toward_smaller ? lo > pu + 1e-9 || pu - hi >= best : hi < pu - 1e-9 || lo - pu >= best) return best;
  }
  for (const Edge& e : bands.band(static_cast<std::size_t>(i))) {
    const double u1 = e.from.x, w1 = e.from.y, u2 = e.to.x, w2 = e.to.y;
    if ((pw < w1) == (pw < w2)) continue;
    // Both ends behind the point, or both at least `best` ahead of it.
    if (toward_smaller ? (u1 > pu + 1e-9 && u2 > pu + 1e-9) || (pu - u1 >= best && pu - u2 >= best)
                       : (u1 < pu - 1e-9 && u2 < pu - 1e-9) || (u1 - pu >= best && u2 - pu >= best)) {
      continue;
    }
    const double uc = u2 + (pw - w2) * (u1 - u2) / (w1 - w2);
    const double d = toward_smaller ? pu - uc : uc - pu;
    if (d > -1e-9 && d < best) best = d > 0 ? d : 0;
  }
  return best;
}

// slide_gap in the slide's frame: u along the slide, w across it (ordinary
// bands along x, transposed along y). Over the ring's corners by rising u
// (ring_rising) the walk ends at the first whose distance to the fixed ring's
// box is no less than the best gap, as is every one after; likewise over the
// fixed ring's corners by falling u (fixed_falling).
template <bool AlongX, class Moving = Ring, class Fixed = Ring>
double gap_in_frame(const Moving& ring, const EdgeBands& ring_bands, double du, double dw, const Fixed& fixed,
                    const EdgeBands& fixed_bands, bool ring_rising = false, bool fixed_falling = false) {
  double best = std::numeric_limits<double>::infinity();
  for (const Point& p : ring) {
    const double pu = (AlongX ? p.x : p.y) + du;
    if (ring_rising && pu - fixed_bands.max_x >= best) break;
    best = ray_gap(pu, (AlongX ? p.y : p.x) + dw, fixed_bands, true, best);
  }
  for (const Point& q : fixed) {
    const double qu = (AlongX ? q.x : q.y) - du;
    if (fixed_falling && ring_bands.min_x - qu >= best) break;
    best = ray_gap(qu, (AlongX ? q.y : q.x) - dw, ring_bands, false, best);
  }
  return best;
}

}  // namespace

double slide_gap(const PartShape& shape, double x, double y, const Obstacle& obstacle, bool along_x) {
  const double dx = x - shape.bounds.min_x;
  const double dy = y - shape.bounds.min_y;
  if (may_hold_in_hole(shape, obstacle)) {
    // Held by a hole, the shape slides until it meets the hole's ring; not
    // held, it stands outside the outline (where it fits), as below.
    if (const ObstacleHole* hole = holding_hole(shape, dx, dy, obstacle)) {
      if (!shape.in_hole_is_collision || hole->columns().count() == 0) return std::numeric_limits<double>::quiet_NaN();
      return along_x ? gap_in_frame<true>(shape.collision_points, shape.collision_bands, dx, dy, hole->points, hole->bands())
                     : gap_in_frame<false>(shape.collision_points, shape.collision_columns, dy, dx, hole->points,
                                           hole->columns());
    }
  }
  if (along_x) {
    const bool rising = shape.leftmost_ordered && shape.collision_leftmost.size() == shape.collision_points.size();
    const bool falling = obstacle.rightmost_ordered && obstacle.rightmost.size() == obstacle.outline.size();
    return gap_in_frame<true>(rising ? shape.collision_leftmost : shape.collision_points, shape.collision_bands, dx,
                              dy, falling ? obstacle.rightmost : obstacle.outline, obstacle.bands, rising, falling);
  }
  const bool rising = shape.rising_ordered && shape.collision_rising.size() == shape.collision_points.size();
  const bool falling = obstacle.falling_ordered && obstacle.falling.size() == obstacle.outline.size();
  return gap_in_frame<false>(rising ? shape.collision_rising : shape.collision_points, shape.collision_columns, dy,
                             dx, falling ? obstacle.falling : obstacle.outline, obstacle.columns, rising, falling);
}

double rise_gap(const PartShape& shape, double x, double y, const Obstacle& obstacle) {
  const double dx = x - shape.bounds.min_x;
  const double dy = y - shape.bounds.min_y;
  // Seen from the shape, the obstacle falls: its corners by rising height
  // and the shape's by falling height end the walks soonest.
  if (may_hold_in_hole(shape, obstacle))
    if (const ObstacleHole* hole = holding_hole(shape, dx, dy, obstacle)) {
      // Held by this hole: it stays held until the in-hole ring meets the
      // hole's ring, which needs the in-hole ring's columns.
      if (!shape.in_hole_is_collision || hole->columns().count() == 0) return std::numeric_limits<double>::quiet_NaN();
      return gap_in_frame<false>(hole->points, hole->columns(), -dy, -dx, shape.collision_points,
                                 shape.collision_columns);
    }
  const bool rising = obstacle.falling_ordered && obstacle.falling.size() == obstacle.outline.size();
  const bool falling = shape.rising_ordered && shape.collision_rising.size() == shape.collision_points.size();
  if (rising && falling)
    return gap_in_frame<false>(std::views::reverse(obstacle.falling), obstacle.columns, -dy, -dx,
                               std::views::reverse(shape.collision_rising), shape.collision_columns, true, true);
  return gap_in_frame<false>(obstacle.outline, obstacle.columns, -dy, -dx, shape.collision_points,
                             shape.collision_columns);
}

double ring_slide_gap(const Ring& ring, const EdgeBands& ring_bands, const EdgeBands& ring_columns, double dx,
                      double dy, const Obstacle& obstacle, int direction) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (ring_bands.count() == 0 || ring_columns.count() == 0 || obstacle.bands.count() == 0 ||
      obstacle.columns.count() == 0)
    return kNaN;
  // A slide towards larger x or y is the obstacle's slide towards smaller
  // ones, seen from the ring.
  switch (direction) {
    case 0: return gap_in_frame<false>(ring, ring_columns, dy, dx, obstacle.outline, obstacle.columns);
    case 1: return gap_in_frame<false>(obstacle.outline, obstacle.columns, -dy, -dx, ring, ring_columns);
    case 2: return gap_in_frame<true>(ring, ring_bands, dx, dy, obstacle.outline, obstacle.bands);
    case 3: return gap_in_frame<true>(obstacle.outline, obstacle.bands, -dx, -dy, ring, ring_bands);
    default: return kNaN;
  }
}

bool point_in_bands(double px, double py, const EdgeBands& bands) { return inside_bands(px, py, bands); }

namespace {

struct NoEdgeKnown {
  bool operator()(std::size_t) const { return false; }
};

// Every edge of band k lies wholly before `low` or beyond `high` along the
// bands' x, so that none of them meets an edge within that range.
bool band_apart(const EdgeBands& bands, std::int64_t k, double low, double high) {
  if (bands.band_min_x.empty()) return false;
  const auto i = static_cast<std::size_t>(k);
  return bands.band_max_x[i] < low || bands.band_min_x[i] > high;
}

// edges_cross over any list of corners (a box's four, in inner_box, on the
// stack), passing over the edges `known_apart` names (from corner i to the
// next). With `columns`, the other ring's transposed bands, an edge spanning
// fewer of those than of the bands is tested against the columns it spans,
// exchanged back: the edges put to the crossing rule, each with its own ends
// in its own order, are the same.
template <class Corners, class Known = NoEdgeKnown>
bool corners_edges_cross(const Corners& ring, double dx, double dy, const EdgeBands& other,
                         const EdgeBands* columns = nullptr, Known known_apart = {}) {
  const std::size_t n = ring.size();
  if (other.count() == 0) return false;
  const std::int64_t last = static_cast<std::int64_t>(other.count()) - 1;
  const bool by_columns = columns != nullptr && columns->count() != 0;
  const std::int64_t last_column = by_columns ? static_cast<std::int64_t>(columns->count()) - 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (known_apart(i)) continue;
    // The corner after it without a division (the last edge closes the ring).
    const Point& next = ring[i + 1 < n ? i + 1 : 0];
    const Point p{ring[i].x + dx, ring[i].y + dy};
    const Point q{next.x + dx, next.y + dy};
    // Plain comparisons rather than std::fmin and std::fmax, which are library
    // calls here: the rings' coordinates are finite, and a NaN only fails the
    // box test, so the edge is then examined in full.
    const double low_x = p.x < q.x ? p.x : q.x, high_x = p.x < q.x ? q.x : p.x;
    const double low_y = p.y < q.y ? p.y : q.y, high_y = p.y < q.y ? q.y : p.y;
    if (high_x < other.min_x - 1e-9 || low_x > other.max_x + 1e-9 || high_y < other.min_y - 1e-9 ||
        low_y > other.max_y + 1e-9) {
      continue;
    }
    const Point d{q.x - p.x, q.y - p.y};
    auto crosses = [&](const Point& a, const Point& b) {
      // Edges whose boxes are apart cannot cross; the band holds edges
      // across the whole width of the ring.
      if ((a.x < low_x && b.x < low_x) || (a.x > high_x && b.x > high_x) || (a.y < low_y && b.y < low_y) ||
          (a.y > high_y && b.y > high_y)) {
        return false;
      }
      const bool s1 = (p.y - a.y) * (b.x - a.x) > (p.x - a.x) * (b.y - a.y);
      const bool s2 = (q.y - a.y) * (b.x - a.x) > (q.x - a.x) * (b.y - a.y);
      const bool t1 = d.y * (b.x - p.x) < d.x * (b.y - p.y);
      const bool t2 = d.y * (a.x - p.x) < d.x * (a.y - p.y);
      return s1 != s2 && t1 != t2;
    };
    const std::int64_t lo = kolvo::clamp<std::int64_t>(raw_band(low_y, other), 0, last);
    const std::int64_t hi = kolvo::clamp<std::int64_t>(raw_band(high_y, other), 0, last);
    if (by_columns) {
      const std::int64_t from = kolvo::clamp<std::int64_t>(raw_band(low_x, *columns), 0, last_column);
      const std::int64_t to = kolvo::clamp<std::int64_t>(raw_band(high_x, *columns), 0, last_column);
      if (to - from < hi - lo) {
        for (std::int64_t k = from; k <= to; ++k)
          if (!band_apart(*columns, k, low_y, high_y))
            for (const Edge& e : columns->band(static_cast<std::size_t>(k)))
              if (crosses({e.from.y, e.from.x}, {e.to.y, e.to.x})) return true;
        continue;
      }
    }
    for (std::int64_t k = lo; k <= hi; ++k)
      if (!band_apart(other, k, low_x, high_x))
        for (const Edge& e : other.band(static_cast<std::size_t>(k)))
          if (crosses(e.from, e.to)) return true;
  }
  return false;
}

}  // namespace

bool edges_cross(const Ring& ring, double dx, double dy, const EdgeBands& other) {
  return corners_edges_cross(ring, dx, dy, other);
}

bool edges_cross(const Ring& ring, double dx, double dy, const EdgeBands& other, const EdgeBands& other_columns) {
  return corners_edges_cross(ring, dx, dy, other, &other_columns);
}

bool overlaps(const Ring& ring, const EdgeBands& ring_bands, double dx, double dy, const Obstacle& obstacle) {
  for (const Point& v : ring) {
    if (inside_bands(v.x + dx, v.y + dy, obstacle.bands)) return true;
  }
  for (const Point& w : obstacle.outline) {
    if (inside_bands(w.x - dx, w.y - dy, ring_bands)) return true;
  }
  return edges_cross(ring, dx, dy, obstacle.bands, obstacle.columns);
}

bool ring_inside_hole(const ObstacleHole& hole, const Ring& ring, double dx, double dy) {
  for (const Point& v : ring) {
    if (!inside_bands(v.x + dx, v.y + dy, hole.bands())) return false;
  }
  return !edges_cross(ring, dx, dy, hole.bands());
}

BoxInRing::BoxInRing(const Ring& ring)
    : own_bands_(EdgeBands::build(ring)),
      own_columns_(EdgeBands::build_transposed(ring)),
      bands_(&own_bands_),
      columns_(&own_columns_) {
  sort_corners(ring);
}

BoxInRing::BoxInRing(const Ring& ring, const EdgeBands& bands, const EdgeBands& columns)
    : bands_(&bands), columns_(&columns) {
  sort_corners(ring);
}

void BoxInRing::sort_corners(const Ring& ring) {
  by_x_.reserve(ring.size());
  // A corner with a NaN coordinate lies in no box, as every comparison fails.
  for (const Point& v : ring)
    if (!std::isnan(v.x) && !std::isnan(v.y)) by_x_.push_back(v);
  by_y_ = by_x_;
  std::sort(by_x_.begin(), by_x_.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  std::sort(by_y_.begin(), by_y_.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
}

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

std::array<Point, 4> box_corners(const Bounds& k) {
  return {Point{k.min_x, k.min_y}, Point{k.max_x, k.min_y}, Point{k.max_x, k.max_y}, Point{k.min_x, k.max_y}};
}

}  // namespace

bool BoxInRing::operator()(const Bounds& k) const { return test(k, nullptr); }

bool BoxInRing::operator()(const Bounds& known, const Bounds& k) const { return test(k, &known); }

bool BoxInRing::test(const Bounds& k, const Bounds* known) const {
  if (!(k.max_x > k.min_x && k.max_y > k.min_y)) return false;
  const std::array<Point, 4> box = box_corners(k);
  // What the known box's tests found holds for its corners and sides that
  // the box shares, to the bit: the tests are pure.
  bool same_corner[4] = {false, false, false, false};
  if (known != nullptr) {
    const std::array<Point, 4> was = box_corners(*known);
    for (std::size_t i = 0; i < 4; ++i) same_corner[i] = same_bits(box[i].x, was[i].x) && same_bits(box[i].y, was[i].y);
  }
  for (std::size_t i = 0; i < 4; ++i)
    if (!same_corner[i] && !inside_bands(box[i].x, box[i].y, *bands_)) return false;
  if (corners_edges_cross(box, 0, 0, *bands_, columns_,
                          [&](std::size_t i) { return same_corner[i] && same_corner[(i + 1) % 4]; })) {
    return false;
  }
  // No corner of the ring lies strictly inside the known box, so when one
  // side alone moved out only the strip it swept (its old line included) is
  // looked at: along x in the corners by x, along y in those by y.
  auto none_between_x = [&](double from, double to, bool to_included) {
    const auto first = std::upper_bound(by_x_.begin(), by_x_.end(), from,
                                        [](double x, const Point& v) { return x < v.x; });
    for (auto it = first; it != by_x_.end() && (it->x < to || (to_included && it->x == to)); ++it)
      if (it->y > k.min_y && it->y < k.max_y && it->x > k.min_x && it->x < k.max_x) return false;
    return true;
  };
  auto none_between_y = [&](double from, double to, bool to_included) {
    const auto first = std::upper_bound(by_y_.begin(), by_y_.end(), from,
                                        [](double y, const Point& v) { return y < v.y; });
    for (auto it = first; it != by_y_.end() && (it->y < to || (to_included && it->y == to)); ++it)
      if (it->x > k.min_x && it->x < k.max_x && it->y > k.min_y && it->y < k.max_y) return false;
    return true;
  };
  if (known != nullptr) {
    const bool lx = same_bits(k.min_x, known->min_x), hx = same_bits(k.max_x, known->max_x);
    const bool ly = same_bits(k.min_y, known->min_y), hy = same_bits(k.max_y, known->max_y);
    if (!lx && hx && ly && hy && k.min_x < known->min_x) return none_between_x(k.min_x, known->min_x, true);
    if (lx && !hx && ly && hy && k.max_x > known->max_x) {
      // (known max, k max): the corners from the known box's right side on.
      const auto first = std::lower_bound(by_x_.begin(), by_x_.end(), known->max_x,
                                          [](const Point& v, double x) { return v.x < x; });
      for (auto it = first; it != by_x_.end() && it->x < k.max_x; ++it)
        if (it->y > k.min_y && it->y < k.max_y && it->x > k.min_x) return false;
      return true;
    }
    if (lx && hx && !ly && hy && k.min_y < known->min_y) return none_between_y(k.min_y, known->min_y, true);
    if (lx && hx && ly && !hy && k.max_y > known->max_y) {
      const auto first = std::lower_bound(by_y_.begin(), by_y_.end(), known->max_y,
                                          [](const Point& v, double y) { return v.y < y; });
      for (auto it = first; it != by_y_.end() && it->y < k.max_y; ++it)
        if (it->x > k.min_x && it->x < k.max_x && it->y > k.min_y) return false;
      return true;
    }
  }
  return none_between_x(k.min_x, k.max_x, false);
}

namespace {

// For pushing one side of `k`, a box found inside the ring, outward by t:
// below `sure_inside` every push keeps it inside, beyond `sure_outside` a ring
// corner lies strictly inside the pushed box or a ring edge properly crosses
// a side, both with a margin far above the tests' rounding, so the box test
// is asked only between them. Sides 0 to 3: min x, max x, min y, max y. In the
// side's frame `out` runs outward from its line and `across` along it over
// [lo, hi]: the swept strip is free while no corner near it and no edge near
// its two long lines lies within it (the known box saw none on the side).
struct PushBounds {
  double sure_inside = 0;
  double sure_outside = std::numeric_limits<double>::infinity();
};

// Calls visit(p, q) for the edges that reach across the span [from, to], and
// perhaps others: from the bands (by y) where `along_x`, else from the columns
// (by x, each edge turned back from their transposed frame), an edge listed in
// several of the bands visited once for each; every edge of the ring where the
// bands over the span list as many (a long edge is listed in every band it
// reaches) or there are none.
template <class Visit>
void each_edge_across(const Ring& ring, const EdgeBands* bands, const EdgeBands* columns, bool along_x, double from,
                      double to, Visit visit) {
  const EdgeBands* by = along_x ? bands : columns;
  const std::size_t n = ring.size();
  const std::size_t first = by == nullptr || by->count() == 0 ? 0 : by->band_of(from);
  const std::size_t last = by == nullptr || by->count() == 0 ? 0 : std::min(by->band_of(to), by->count() - 1);
  if (by == nullptr || by->count() == 0 || by->starts[last + 1] - by->starts[first] >= n) {
    for (std::size_t i = 0; i < n; ++i) visit(ring[i], ring[i + 1 < n ? i + 1 : 0]);
    return;
  }
  for (std::size_t k = first; k <= last; ++k)
    for (const Edge& e : by->band(k)) {
      if (along_x) {
        visit(e.from, e.to);
      } else {
        visit(Point{e.from.y, e.from.x}, Point{e.to.y, e.to.x});
      }
    }
}

// `finite`: every coordinate of the ring is; `bands` and `columns`, where
// given, are the ring's (each_edge_across), read instead of every edge: every
// edge that can bound a push reaches within the margin of the side's span.
PushBounds push_bounds(const Ring& ring, bool finite, const EdgeBands* bands, const EdgeBands* columns,
                       const Bounds& k, int side, double margin) {
  if (!finite) return {};
  PushBounds r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  const bool along_x = side < 2;
  const double line = side == 0 ? k.min_x : side == 1 ? k.max_x : side == 2 ? k.min_y : k.max_y;
  const double lo = along_x ? k.min_y : k.min_x, hi = along_x ? k.max_y : k.max_x;
  auto out_of = [&](const Point& p) {
    const double u = along_x ? p.x : p.y;
    return side % 2 == 0 ? line - u : u - line;
  };
  auto across_of = [&](const Point& p) { return along_x ? p.y : p.x; };
  // Every value below is finite (checked as it is read), so plain
  // comparisons give what std::fmin and std::fmax would without their
  // library calls (a zero's sign aside, which no comparison of the bounds sees).
  auto least = [](double x, double y) { return y < x ? y : x; };
  auto most = [](double x, double y) { return y > x ? y : x; };
  each_edge_across(ring, bands, columns, along_x, lo - margin, hi + margin, [&](const Point& p, const Point& q) {
    const double a = out_of(p), c = across_of(p);
    const double aq = out_of(q), cq = across_of(q);
    // An edge wholly behind the side's line by twice the margin (far more
    // than an interpolation along it rounds) bounds neither push: its corner
    // and every stretch of it lie behind by more than the margin, and it
    // crosses neither long line on or beyond the side's.
    if (a < -2 * margin && aq < -2 * margin) return;
    // A corner strictly within the side's span, on or beyond its line.
    if (a >= 0 && c > lo + margin && c < hi - margin) r.sure_outside = least(r.sure_outside, a);
    if (c >= lo - margin && c <= hi + margin && a >= -margin) r.sure_inside = least(r.sure_inside, a);
    // The edge's stretches within the margin of either long line.
    for (const double v : {lo, hi}) {
      const double from = v - margin, to = v + margin;
      const double c_low = least(c, cq), c_high = most(c, cq);
      if (c_high < from || c_low > to) continue;
      double a_least, a_most;
      if (c_high - c_low <= 2 * margin) {
        a_least = least(a, aq);
        a_most = most(a, aq);
      } else {
        auto at = [&](double cc) { return a + (aq - a) * ((cc - c) / (cq - c)); };
        const double a1 = at(most(from, c_low)), a2 = at(least(to, c_high));
        a_least = least(a1, a2);
        a_most = most(a1, a2);
      }
      if (a_most >= -margin) r.sure_inside = least(r.sure_inside, a_least);
      // An edge crossing the line well clear of it at both ends, on or beyond
      // the side's line: the pushed side crosses it once the side's new
      // corner lies well off the edge's line.
      if ((c < v - margin && cq > v + margin) || (cq < v - margin && c > v + margin)) {
        const double a_cross = a + (aq - a) * ((v - c) / (cq - c));
        if (a_cross >= 0)
          r.sure_outside = least(r.sure_outside, a_cross + margin * std::hypot(aq - a, cq - c) / std::fabs(cq - c));
      }
    }
  });
  r.sure_inside -= margin;
  r.sure_outside += margin;
  return r;
}

// For squares about `c`, a point inside the ring: below `sure_inside` a half
// side keeps the square inside (within the disc of the least distance to an
// edge), beyond `sure_outside` a ring corner lies strictly inside it, with the
// margin as for push_bounds.
PushBounds square_bounds(const Ring& ring, Point c, double margin) {
  PushBounds r{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  const std::size_t n = ring.size();
  // The least distance is the root of the least square, taken once: within
  // rounding of the least of the distances, far below the margin. Every
  // value is finite (checked as read), so plain comparisons stand for
  // std::fmin and std::fmax.
  double least_square = std::numeric_limits<double>::infinity();
  bool overflowed = false;
  auto foot = [&](const Point& p, const Point& q, double& dx, double& dy) {
    const double ex = q.x - p.x, ey = q.y - p.y, length2 = ex * ex + ey * ey;
    double t = length2 > 0 ? ((c.x - p.x) * ex + (c.y - p.y) * ey) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    dx = p.x + t * ex - c.x;
    dy = p.y + t * ey - c.y;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = ring[i];
    const Point& q = ring[i + 1 < n ? i + 1 : 0];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return {};
    const double ax = std::fabs(p.x - c.x), ay = std::fabs(p.y - c.y);
    const double chebyshev = ax > ay ? ax : ay;
    if (chebyshev < r.sure_outside) r.sure_outside = chebyshev;
    double dx = 0, dy = 0;
    foot(p, q, dx, dy);
    const double square = dx * dx + dy * dy;
    overflowed = overflowed || !std::isfinite(square);
    if (square < least_square) least_square = square;
  }
  r.sure_inside = std::sqrt(least_square);
  if (overflowed) {
    // Squares past the doubles' range: the distances themselves.
    r.sure_inside = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
      double dx = 0, dy = 0;
      foot(ring[i], ring[i + 1 < n ? i + 1 : 0], dx, dy);
      r.sure_inside = std::fmin(r.sure_inside, std::hypot(dx, dy));
    }
  }
  r.sure_inside = r.sure_inside / std::numbers::sqrt2 - margin;
  r.sure_outside += margin;
  return r;
}

// inner_box, each try answered by square_bounds or push_bounds where sure and
// by the box test where not (`by_bounds`), or every try by the box test: the
// same answers, so the same box. `bands` and `columns`, given, are the ring's.
Bounds inner_box_with(const Ring& ring, bool by_bounds, const EdgeBands* bands = nullptr,
                      const EdgeBands* columns = nullptr);

}  // namespace

Bounds inner_box(const Ring& ring) { return inner_box_with(ring, true); }

Bounds inner_box(const Ring& ring, const EdgeBands& bands, const EdgeBands& columns) {
  return inner_box_with(ring, true, &bands, &columns);
}

Bounds inner_box_by_tests(const Ring& ring) { return inner_box_with(ring, false); }

namespace {

Bounds inner_box_with(const Ring& ring, bool by_bounds, const EdgeBands* given_bands, const EdgeBands* given_columns) {
  const std::size_t n = ring.size();
  if (n < 3) return kNoBox;
  const Bounds b = ring_bounds(ring);
  double twice_area = 0, cx = 0, cy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = ring[i], q = ring[(i + 1) % n];
    const double cross = p.x * q.y - q.x * p.y;
    twice_area += cross;
    cx += (p.x + q.x) * cross;
    cy += (p.y + q.y) * cross;
  }
  // Written so that a NaN area gives no box.
  if (!(std::fabs(twice_area) > 1e-12)) return kNoBox;
  constexpr double kInset = 1e-3;
  // An axis-aligned rectangle is its own box.
  if (n == 4 && std::fabs(std::fabs(twice_area) / 2 - (b.max_x - b.min_x) * (b.max_y - b.min_y)) <=
                    1e-9 * (b.max_x - b.min_x) * (b.max_y - b.min_y)) {
    const Bounds inset{b.min_x + kInset, b.min_y + kInset, b.max_x - kInset, b.max_y - kInset};
    return inset.max_x > inset.min_x && inset.max_y > inset.min_y ? inset : kNoBox;
  }
  std::optional<BoxInRing> box;
  if (given_bands != nullptr && given_columns != nullptr) {
    box.emplace(ring, *given_bands, *given_columns);
  } else {
    box.emplace(ring);
  }
  const BoxInRing& box_in_ring = *box;
  const EdgeBands& bands = box_in_ring.bands();
  const bool finite = std::all_of(ring.begin(), ring.end(), [](const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
  });
  // Far above the rounding of the box test's comparisons and divisions.
  const double margin = 1e-7 * (1 + std::fmax(std::fmax(std::fabs(b.min_x), std::fabs(b.max_x)),
                                              std::fmax(std::fabs(b.min_y), std::fabs(b.max_y))));
  // From c: the largest square about c, then each side pushed out in turn as
  // far as a bisection finds, twice round. A box inside the ring keeps every
  // smaller one inside, so each bisection is sound.
  auto grown_from = [&](Point c) {
    // `known`, when given, is a box found inside that every box tried holds.
    auto widest = [&](auto make, double reach, const Bounds* known, int side) {
      if (!(reach > 0)) return 0.0;
      PushBounds sure;
      if (by_bounds)
        sure = known != nullptr ? push_bounds(ring, finite, &bands, &box_in_ring.columns(), *known, side, margin)
                                : square_bounds(ring, c, margin);
      auto fits = [&](const Bounds& box, double t) {
        if (t < sure.sure_inside) return true;
        if (t > sure.sure_outside) return false;
        return known != nullptr ? box_in_ring(*known, box) : box_in_ring(box);
      };
      if (fits(make(reach), reach)) return reach;
      double lo = 0, hi = reach;
      for (int i = 0; i < 12; ++i) {
        const double mid = (lo + hi) / 2;
        (fits(make(mid), mid) ? lo : hi) = mid;
      }
      return lo;
    };
    const double square = widest([&](double r) { return Bounds{c.x - r, c.y - r, c.x + r, c.y + r}; },
                                 std::fmin(std::fmin(c.x - b.min_x, b.max_x - c.x), std::fmin(c.y - b.min_y, b.max_y - c.y)),
                                 nullptr, -1);
    if (!(square > 0)) return kNoBox;
    // Found inside (square is a size a try found inside), as is every box it grows to.
    Bounds k{c.x - square, c.y - square, c.x + square, c.y + square};
    for (int round = 0; round < 2; ++round) {
      const Bounds* known = &k;
      k.min_x -= widest([&](double t) { return Bounds{k.min_x - t, k.min_y, k.max_x, k.max_y}; }, k.min_x - b.min_x, known, 0);
      k.max_x += widest([&](double t) { return Bounds{k.min_x, k.min_y, k.max_x + t, k.max_y}; }, b.max_x - k.max_x, known, 1);
      k.min_y -= widest([&](double t) { return Bounds{k.min_x, k.min_y - t, k.max_x, k.max_y}; }, k.min_y - b.min_y, known, 2);
      k.max_y += widest([&](double t) { return Bounds{k.min_x, k.min_y, k.max_x, k.max_y + t}; }, b.max_y - k.max_y, known, 3);
    }
    return k;
  };
  auto area_of = [](const Bounds& k) { return k.max_x > k.min_x ? (k.max_x - k.min_x) * (k.max_y - k.min_y) : 0.0; };
  // From the area centroid, and from a 3 x 3 grid of points in the bounds
  // (the centroid of an L lies outside it); the largest box wins.
  std::vector<Point> centres{{cx / (3 * twice_area), cy / (3 * twice_area)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      centres.push_back({b.min_x + (i + 0.5) / 3 * (b.max_x - b.min_x), b.min_y + (j + 0.5) / 3 * (b.max_y - b.min_y)});
  // A box of half the ring's area is good enough to stop looking.
  const double enough = std::fabs(twice_area) / 4;
  // The nearest points of the ring's boundary to c along the lines through
  // it: a box inside the ring with c inside it has no boundary point inside,
  // so it spans no more than they along either line. Widened by far more
  // than the box tests' rounding; +inf where a line meets no boundary.
  const double span_margin = 10 * margin;
  auto spans_bound = [&](Point c) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double left = -kInf, right = kInf, below = -kInf, above = kInf;
    // Along the first coordinate of the line at the second's height, from
    // each edge's points on it (an edge along the line: all its span).
    auto meet = [](double px, double py, double qx, double qy, double cx, double cy, double& lo, double& hi) {
      if ((py < cy && qy < cy) || (py > cy && qy > cy)) return;
      double from, to;
      if (py == qy) {
        from = px < qx ? px : qx;
        to = px < qx ? qx : px;
      } else {
        from = to = px + (cy - py) * (qx - px) / (qy - py);
      }
      if (from <= cx && to >= cx) {
        lo = hi = cx;
      } else if (to < cx) {
        lo = to > lo ? to : lo;
      } else {
        hi = from < hi ? from : hi;
      }
    };
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = ring[i];
      const Point& q = ring[i + 1 < n ? i + 1 : 0];
      meet(p.x, p.y, q.x, q.y, c.x, c.y, left, right);
      meet(p.y, p.x, q.y, q.x, c.y, c.x, below, above);
    }
    return (right - left + 2 * span_margin) * (above - below + 2 * span_margin);
  };
  Bounds best = kNoBox;
  for (const Point& c : centres) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !point_in_bands(c.x, c.y, bands)) continue;
    // A centre whose box cannot beat the best so far is passed over (the
    // search by tests grows every one, and finds the same box).
    if (by_bounds && finite && area_of(best) > 0 && spans_bound(c) < area_of(best)) continue;
    const Bounds k = grown_from(c);
    if (area_of(k) > area_of(best)) best = k;
    if (area_of(best) >= enough) break;
  }
  const Bounds inset{best.min_x + kInset, best.min_y + kInset, best.max_x - kInset, best.max_y - kInset};
  if (!(inset.max_x > inset.min_x && inset.max_y > inset.min_y)) return kNoBox;
  return inset;
}

}  // namespace

namespace {

// exit_gap from the column's level index (EdgeBands::levels): the answer is
// one of the crossings' distances alone (their count's parity, the nearest
// not behind, and whether that is within the floor), whatever order they
// come in, so the band's other edges are walked as exit_gap walks them and
// the levels, crossed at their own heights (a level edge's crossing is its
// height exactly), are counted and searched by bisection: a comb turned
// across its columns lists every tooth's side in each.
double exit_gap_by_levels(double px, double py, const EdgeBands& columns, bool upward, double floor) {
  // A NaN place meets no crossing, as in the walk.
  if (std::isnan(px) || std::isnan(py)) return 0;
  const std::int64_t last = static_cast<std::int64_t>(columns.count()) - 1;
  const auto k = static_cast<std::size_t>(kolvo::clamp<std::int64_t>(raw_band(px, columns), 0, last));
  double best = std::numeric_limits<double>::infinity();
  bool inside = false;
  // False once the nearest lies within the floor: the answer is then 0.
  auto nearest = [&](double d) {
    if (d > -kCrossingBehind && d < best) {
      best = d > 0 ? d : 0;
      if (best <= floor) return false;
    }
    return true;
  };
  for (std::uint32_t j = columns.others_starts[k]; j < columns.others_starts[k + 1]; ++j) {
    double yc = 0;
    if (!column_crossing(columns.edges[columns.others[j]], px, yc)) continue;
    const double d = upward ? yc - py : py - yc;
    if (d > 0) inside = !inside;
    if (!nearest(d)) return 0;
  }
  const double* const from = columns.levels.data() + columns.level_starts[k];
  const double* const to = columns.levels.data() + columns.level_starts[k + 1];
  // For finite heights y - py > 0 exactly when y > py (and so below), and
  // the distance never falls as the height rises (falls, downward).
  if (upward) {
    if ((to - std::upper_bound(from, to, py)) % 2 != 0) inside = !inside;
    const double* const first = std::partition_point(from, to, [&](double y) { return !(y - py > -kCrossingBehind); });
    if (first != to && !nearest(*first - py)) return 0;
  } else {
    if ((std::lower_bound(from, to, py) - from) % 2 != 0) inside = !inside;
    const double* const past = std::partition_point(from, to, [&](double y) { return py - y > -kCrossingBehind; });
    if (past != from && !nearest(py - *(past - 1))) return 0;
  }
  return inside && std::isfinite(best) ? best : 0;
}

// How far the point (px, py) may move along its vertical line before it leaves
// the banded ring, from one walk over its column's edges: inside when an odd
// number of crossings lie ahead (the vertical even-odd rule, which differs
// only within rounding of the boundary), the gap then the nearest; 0 when
// outside or a crossing lies within the margin behind (as vertical_gap), so
// only a point clear inside reaches anywhere, and a point the two rules place
// differently reaches no further than rounding.
//
// Only an exit beyond `floor` matters: the nearest crossing only comes nearer,
// so once within the floor the walk stops with 0. The answer does not depend
// on the edges' order, so the walk starts where such an edge most likely is.
double exit_gap(double px, double py, const EdgeBands& columns, bool upward, double floor) {
  if (columns.count() == 0 || px < columns.min_y || px > columns.max_y) return 0;
  if (!columns.level_starts.empty()) return exit_gap_by_levels(px, py, columns, upward, floor);
  double best = std::numeric_limits<double>::infinity();
  bool inside = false;
  const bool beyond = column_crossings(
      px, py, columns, upward,
      [&](double d) {
        if (d > 0) inside = !inside;
        if (d > -kCrossingBehind && d < best) {
          best = d > 0 ? d : 0;
          if (best <= floor) return false;
        }
        return true;
      },
      true);
  return beyond && inside && std::isfinite(best) ? best : 0;
}

// The highest (upward) or lowest end of the edges in the column of px: no
// crossing on the column's line lies beyond it (by more than rounding), so
// no exit from a point there reaches further. Beyond the columns, or without
// their extents, the ring's own.
double column_reach(double px, const EdgeBands& columns, bool upward) {
  if (columns.count() == 0 || columns.band_min_x.empty()) return upward ? columns.max_x : columns.min_x;
  const std::int64_t last = static_cast<std::int64_t>(columns.count()) - 1;
  const auto k = static_cast<std::size_t>(kolvo::clamp<std::int64_t>(raw_band(px, columns), 0, last));
  return upward ? columns.band_max_x[k] : columns.band_min_x[k];
}

// Far above the rounding of a crossing's height, far below any exit that
// matters.
constexpr double kReachMargin = 1e-7;

// The most corners of either walk of refused_below.
constexpr std::ptrdiff_t kRefusedWalkCorners = 16;

// hint_refused_below, by_tests: every corner in the walks put to the point test
// and, when inside, to vertical_gap; otherwise the walks start from a hint just
// noted (the corners before it found outside by the same tests) and each
// corner's place and gap come from one walk over its column (exit_gap).
double refused_below(const PartShape& shape, double x, double y, const FitHint& hint, bool by_tests) {
  if (!hint.holds || hint.obstacle == nullptr) return y;
  const Obstacle& o = *hint.obstacle;
  const double dx = x - shape.bounds.min_x;
  const double dy = y - shape.bounds.min_y;
  // The position stays refused while any corner of one ring stays inside the
  // other outline, so up to the furthest exit of the corners inside now.
  double reach = 0;
  auto reach_to = [&reach](double gap) {
    if (std::isfinite(gap) && gap > reach) reach = gap;
  };
  // A corner leaves the other outline by its top (bottom) at the latest, so the
  // corners go from the lowest (highest), and once one cannot reach further
  // than the furthest so far, none after can. Those below the other outline's
  // bands are outside, so the walks start past them (rounding keeps the order).
  // Every corner inside keeps the place refused, so the furthest exit of any
  // of them is an answer: the walks stop kRefusedWalkCorners past their start
  // (counted from the same corner with or without a hint), as a comb among
  // combs has hundreds inside, each a walk over its column's edges, where the
  // rows they would spare cost a corner test each.
  const Ring& rising = shape.collision_rising;
  const bool fresh = !by_tests && hint.fresh && hint.sorted;
  auto first_in = std::partition_point(rising.begin(), rising.end(),
                                       [&](const Point& v) { return v.y + dy < o.bands.min_y; });
  const auto rising_end = first_in + std::min<std::ptrdiff_t>(kRefusedWalkCorners, rising.end() - first_in);
  if (fresh) {
    first_in = hint.obstacle_corner ? rising.end()
                                    : rising.begin() + static_cast<std::ptrdiff_t>(std::min(hint.corner, rising.size()));
  }
  for (auto it = first_in; it < rising_end; ++it) {
    const double px = it->x + dx, py = it->y + dy;
    if (!(o.bounds.max_y - py > reach)) break;
    if (!by_tests) {
      if (!(column_reach(px, o.columns, true) - py < reach - kReachMargin))
        reach_to(exit_gap(px, py, o.columns, true, reach));
    } else if (inside_bands(px, py, o.bands)) {
      reach_to(vertical_gap(px, py, o.columns, true));
    }
  }
  // The obstacle's corners fall through the rising ring; those above the
  // ring's bands are outside it.
  const double ring_bottom = shape.collision_bounds.min_y;
  const EdgeBands& ring_bands = shape.collision_bands;
  auto first_below = std::partition_point(o.falling.begin(), o.falling.end(),
                                          [&](const Point& w) { return w.y - dy > ring_bands.max_y; });
  const auto falling_end =
      first_below + std::min<std::ptrdiff_t>(kRefusedWalkCorners, o.falling.end() - first_below);
  if (fresh && hint.obstacle_corner)
    first_below = o.falling.begin() + static_cast<std::ptrdiff_t>(std::min(hint.corner, o.falling.size()));
  for (auto it = first_below; it < falling_end; ++it) {
    const double qx = it->x - dx, qy = it->y - dy;
    if (!(qy - ring_bottom > reach)) break;
    if (!by_tests) {
      if (!(qy - column_reach(qx, shape.collision_columns, false) < reach - kReachMargin))
        reach_to(exit_gap(qx, qy, shape.collision_columns, false, reach));
    } else if (inside_bands(qx, qy, ring_bands)) {
      reach_to(vertical_gap(qx, qy, shape.collision_columns, false));
    }
  }
  constexpr double kShort = 1e-6;
  if (!(reach > 2 * kShort)) return y;
  return y + reach - kShort;
}

}  // namespace

double hint_refused_below(const PartShape& shape, double x, double y, const FitHint& hint) {
  return refused_below(shape, x, y, hint, false);
}

double hint_refused_below_by_tests(const PartShape& shape, double x, double y, const FitHint& hint) {
  return refused_below(shape, x, y, hint, true);
}

bool fits_at(const PartShape& shape, double x, double y, const ObstacleList& obstacles) {
  return fits_in(shape, x, y, obstacles, [](const Obstacle& o) -> const Obstacle& { return o; });
}

bool fits_among(const PartShape& shape, double x, double y,
                const std::vector<std::reference_wrapper<const Obstacle>>& obstacles) {
  return fits_in(shape, x, y, obstacles,
                 [](const std::reference_wrapper<const Obstacle>& o) -> const Obstacle& { return o.get(); });
}

bool fits_among(const PartShape& shape, double x, double y,
                const std::vector<std::reference_wrapper<const Obstacle>>& obstacles, FitHint& hint) {
  return fits_in(
      shape, x, y, obstacles,
      [](const std::reference_wrapper<const Obstacle>& o) -> const Obstacle& { return o.get(); }, &hint);
}

}  // namespace kolvo::nest
