/*
 * Lays out one period of each multi-shape pattern in unit coordinates and measures how open the
 * plane is once the tiles are scaled and inset. A maker's raw rings go through build_tiling, which
 * orients and recentres them and finds their radii; vent_tiling stores the result per code.
 * inset_convex_polygon serves both the inradius bisection and the open area, so a change to its
 * emptiness test moves both.
 */
#include "product/builders/patterns/tiling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "geometry/measures.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using Ring = std::vector<Point>;

namespace {

Point unit_direction(Point from, Point to) {
  const Point d = to - from;
  const double length = std::hypot(d.x, d.y);
  return {d.x / length, d.y / length};
}

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1). On a counter-clockwise ring this side
// is the interior.
Point left_normal(Point u) { return {-u.y, u.x}; }

// The largest inward offset that leaves the tile non-empty, to bisection
// precision.
double tile_inradius(const Ring& tile, double hi) {
  // lo keeps the last offset that left a tile and hi the last that emptied it, so hi must start at
  // or above the inradius.
  double lo = 0.0;
  for (int step = 0; step < 80; ++step) {
    const double m = midpoint(lo, hi);
    if (!inset_convex_polygon(tile, m).empty()) {
      lo = m;
    } else {
      hi = m;
    }
  }
  return lo;
}

Point edge_midpoint(Point p, Point q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }

// The six triangles between a triangle's vertices, edge midpoints and centroid.
void split_in_six(const Ring& t, std::vector<Ring>& out) {
  const Point p = t[0], q = t[1], r = t[2];
  const Point mpq = edge_midpoint(p, q), mqr = edge_midpoint(q, r), mrp = edge_midpoint(r, p);
  const Point c = mpq + (r - mpq) * (1.0 / 3.0);
  out.push_back({p, mpq, c});
  out.push_back({mpq, q, c});
  out.push_back({q, mqr, c});
  out.push_back({mqr, r, c});
  out.push_back({r, mrp, c});
  out.push_back({mrp, p, c});
}

// The three triangles between a triangle's edges and its centroid.
void split_in_three(const Ring& t, std::vector<Ring>& out) {
  const Point p = t[0], q = t[1], r = t[2];
  const Point mpq = edge_midpoint(p, q);
  const Point c = mpq + (r - mpq) * (1.0 / 3.0);
  out.push_back({p, q, c});
  out.push_back({q, r, c});
  out.push_back({r, p, c});
}

constexpr double kR3 = std::numbers::sqrt3;

Tiling make_rhombille() {
  const double h = 2 / kR3, v = 4 / kR3;
  return build_tiling(4, 2, 2 * kR3,
                      {{{0, 0}, {2, h}, {0, v}, {-2, h}},
                       {{0, 0}, {-2, h}, {-2, -h}, {0, -v}},
                       {{0, 0}, {0, -v}, {2, -h}, {2, h}}});
}

// With this side, each triangle between an edge and the centroid has height side / (2√3), about
// 2.155, legs of about 4.309 and inradius 1.
Tiling make_asanoha() {
  const double side = 4 + 2 * kR3;
  std::vector<Ring> tiles;
  for (const Ring& t : triangle_pair(side)) split_in_three(t, tiles);
  return build_tiling(side, side / 2, side * kR3 / 2, tiles);
}

// The pieces are right triangles with legs of about 4.732 and 2.732 and hypotenuse 5.464, so the
// inradius is (4.732 + 2.732 - 5.464) / 2 = 1.
Tiling make_kisrhombille() {
  const double side = 6 + 2 * kR3;
  std::vector<Ring> tiles;
  for (const Ring& t : triangle_pair(side)) split_in_six(t, tiles);
  return build_tiling(side, side / 2, side * kR3 / 2, tiles);
}

// The hexagon has inradius 1 but the two triangles in its gaps only 1/3, which becomes the
// tiling's min_inradius.
Tiling make_trihexagonal() {
  const double radius = 2 / kR3;
  Ring hexagon;
  for (int k = 0; k < 6; ++k) {
    const double angle = k * std::numbers::pi / 3;
    hexagon.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return build_tiling(4 / kR3, 2 / kR3, 2,
                      {hexagon,
                       {{radius, 0}, {kR3, 1}, {1 / kR3, 1}},
                       {{radius, 0}, {1 / kR3, -1}, {kR3, -1}}});
}

// The small square between octagons has inradius t, about 0.414, against the octagon's 1.
Tiling make_octagons() {
  const double t = std::numbers::sqrt2 - 1;
  return build_tiling(2, 0, 2,
                      {{{1, t}, {t, 1}, {-t, 1}, {-1, t}, {-1, -t}, {-t, -1}, {t, -1}, {1, -t}},
                       {{2 - t, 1}, {1, 2 - t}, {t, 1}, {1, t}}});
}

Tiling make_brick() { return build_tiling(4, 2, 2, {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}}); }

Tiling make_basketweave() {
  return build_tiling(8, 4, 4,
                      {{{0, 0}, {4, 0}, {4, 2}, {0, 2}},
                       {{0, 2}, {4, 2}, {4, 4}, {0, 4}},
                       {{4, 0}, {6, 0}, {6, 4}, {4, 4}},
                       {{6, 0}, {8, 0}, {8, 4}, {6, 4}}});
}

struct TilingSlot {
  std::once_flag once;
  Tiling tiling;
  Tiling (*make)();
};

}  // namespace

const Tiling* vent_tiling(TilePattern pattern) {
  // One slot per tiling code, 4 to 10 in order.
  static std::array<TilingSlot, 7> slots{{
      {{}, {}, make_rhombille},
      {{}, {}, make_asanoha},
      {{}, {}, make_kisrhombille},
      {{}, {}, make_trihexagonal},
      {{}, {}, make_octagons},
      {{}, {}, make_brick},
      {{}, {}, make_basketweave},
  }};
  if (pattern < tile_pattern::kRhombille || pattern > tile_pattern::kLast) return nullptr;
  TilingSlot& slot = slots[pattern - tile_pattern::kRhombille];
  // If a maker throws, the flag stays unset and the next call for that code tries again.
  std::call_once(slot.once, [&slot] { slot.tiling = slot.make(); });
  return &slot.tiling;
}

Tiling build_tiling(double ax, double bx, double by, const std::vector<Ring>& tiles) {
  Tiling tiling;
  for (Ring tile : tiles) {
    // On a clockwise ring the left normals point outward, so an inset would grow the tile.
    if (geometry::shoelace_area(tile) < 0) std::reverse(tile.begin(), tile.end());
    Point centre;
    if (!tile.empty()) {
      for (const Point& p : tile) centre = centre + p;
      centre = centre * (1.0 / static_cast<double>(tile.size()));
    }
    for (Point& p : tile) {
      p = p - centre;
      tiling.max_radius = std::max(tiling.max_radius, std::hypot(p.x, p.y));
    }
    tiling.centres.push_back(centre);
    tiling.tiles.push_back(std::move(tile));
  }
  for (const Ring& tile : tiling.tiles) {
    // Runs after the loop above because the bisection takes the final max_radius as its upper
    // bound.
    tiling.min_inradius = min_ignoring_nan(tiling.min_inradius, tile_inradius(tile, tiling.max_radius));
  }
  tiling.a = {ax, 0};
  tiling.b = {bx, by};
  tiling.cell_area = ax * by;
  return tiling;
}

std::vector<Ring> triangle_pair(double side) {
  const double top = side * kR3 / 2;
  return {{{0, 0}, {side, 0}, {side / 2, top}}, {{side, 0}, {3 * side / 2, top}, {side / 2, top}}};
}

Ring inset_convex_polygon(const Ring& polygon, double distance) {
  const std::size_t n = polygon.size();
  Ring moved;
  moved.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point prev = polygon[(i + n - 1) % n];
    const Point cur = polygon[i];
    const Point next = polygon[(i + 1) % n];
    const Point u = unit_direction(prev, cur);
    const Point v = unit_direction(cur, next);
    const Point a = prev + left_normal(u) * distance;
    const Point b = cur + left_normal(v) * distance;
    // Intersects the two moved edge lines. For the corner (4, 0) of a 4 × 4 square at the origin
    // and distance 1, a is (0, 1), b is (3, 0) and the quotient is 3, giving (3, 1). Repeated or
    // collinear vertices make the divisor meaningless or zero, so the ring must turn at each
    // vertex.
    moved.push_back(a + u * (geometry::cross(b - a, v) / geometry::cross(u, v)));
  }
  for (std::size_t i = 1; i <= n; ++i) {
    const Point old_edge = polygon[i % n] - polygon[i - 1];
    const Point new_edge = moved[i % n] - moved[i - 1];
    // A 4 × 2 brick inset by 1 keeps 2 of its long edges but nothing of its short ones, so it
    // comes back empty.
    if (geometry::dot(old_edge, new_edge) <= 1e-9 * std::hypot(old_edge.x, old_edge.y)) return {};
  }
  return moved;
}

double tiling_open_fraction(const Tiling& tiling, double scale, double inset) {
  double open = 0.0;
  for (const Ring& tile : tiling.tiles) {
    Ring scaled;
    scaled.reserve(tile.size());
    for (const Point& p : tile) scaled.push_back(p * scale);
    // Scaling comes first because the inset is an absolute length: a 4 × 2 brick at scale 2 with
    // inset 0.5 leaves 7 × 3 = 21 of 32, or 0.656.
    const Ring shrunk = inset_convex_polygon(scaled, inset);
    if (!shrunk.empty()) open += geometry::shoelace_area(shrunk);
  }
  return open / (scale * scale * tiling.cell_area);
}

}  // namespace kolvo::product
