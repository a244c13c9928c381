/*
 * Generates cell centres over a box and turns each into an opening polygon. A pattern known to
 * vent_tiling takes its cells and shapes from that table; the others have a generator and a point
 * formula here. Both entry points make that choice in the same way, and a cell's tile index
 * carries the orientation or shape from one to the other, so a generator and its shape must change
 * together. Each generator checks its cell count before it fills the list.
 */
#include "product/builders/patterns/lattice.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/float_text.h"
#include "mark/shapes.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "product/builders/patterns/tiling.h"
#include "part/polygon_parts.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;

namespace {

constexpr double kR3 = std::numbers::sqrt3;
constexpr double kCos15 = 0.9659258262890683;
constexpr double kSin15 = 0.2588190451025208;

// Lattice indices run over −n−2 … n+2; 64-bit so that a saturated n cannot
// overflow the loop (the cell cap refuses such lattices anyway).
struct IndexRange {
  std::int64_t lo;
  std::int64_t hi;
  // A double, because callers multiply counts: two saturated ranges of about 4.3e9 each would
  // overflow 64-bit integers.
  double count() const { return static_cast<double>(hi - lo + 1); }
};

// Callers pass the extent of the whole box, not half of it, and two spare indices are added at
// each end: 3.2 gives −6 to 6, 13 in all.
IndexRange around(double extent) {
  const std::int64_t n = sat_i32(std::ceil(extent));
  return {-n - 2, n + 2};
}

Result<void> check_cell_count(double cells) {
  // Written as a negation so that NaN is refused too.
  if (!(cells <= kMaxLatticeCells)) {
    return fail("the pattern would need " + format_display(cells) + " cells, more than the " +
                format_display(kMaxLatticeCells) + " a pattern may have: use a larger cell or a smaller area");
  }
  return {};
}

Result<std::vector<LatticeCell>> hexagon_cells(double cx, double cy, double w, double h, double s) {
  const IndexRange is = around(w / (s * kR3)), js = around(h / (2 * s));
  KOLVO_TRY_STATUS(check_cell_count(is.count() * js.count()));
  std::vector<LatticeCell> cells;
  cells.reserve(static_cast<std::size_t>(is.count() * js.count()));
  for (std::int64_t i = is.lo; i <= is.hi; ++i) {
    // Tested against 0 because −1 % 2 is −1 in C++; comparing with 1 would leave odd columns left
    // of the centre unshifted. The shift by s puts neighbouring columns' centres 2·s apart, like
    // those within a column.
    const double shift = (i % 2 != 0) ? s : 0.0;
    for (std::int64_t j = js.lo; j <= js.hi; ++j) {
      cells.push_back({cx + s * kR3 * static_cast<double>(i), cy + 2 * s * static_cast<double>(j) + shift, 0});
    }
  }
  return cells;
}

Result<std::vector<LatticeCell>> square_cells(double cx, double cy, double w, double h, double s) {
  const IndexRange is = around(w / (2 * s)), js = around(h / (2 * s));
  KOLVO_TRY_STATUS(check_cell_count(is.count() * js.count()));
  std::vector<LatticeCell> cells;
  cells.reserve(static_cast<std::size_t>(is.count() * js.count()));
  for (std::int64_t i = is.lo; i <= is.hi; ++i) {
    for (std::int64_t j = js.lo; j <= js.hi; ++j) {
      cells.push_back({cx + 2 * s * static_cast<double>(i), cy + 2 * s * static_cast<double>(j), 0});
    }
  }
  return cells;
}

// Each step of i and j adds a parallelogram holding one triangle of either orientation, their
// centres 2·s apart. j moves x as well as y, so the box's diagonal sets the range for both
// indices.
Result<std::vector<LatticeCell>> triangle_cells(double cx, double cy, double diagonal, double s) {
  const IndexRange n = around(diagonal / (2 * kR3 * s));
  KOLVO_TRY_STATUS(check_cell_count(2 * n.count() * n.count()));
  std::vector<LatticeCell> cells;
  cells.reserve(static_cast<std::size_t>(2 * n.count() * n.count()));
  for (std::int64_t i = n.lo; i <= n.hi; ++i) {
    for (std::int64_t j = n.lo; j <= n.hi; ++j) {
      const double di = static_cast<double>(i), dj = static_cast<double>(j);
      const double fx = cx + 2 * kR3 * s * di + kR3 * s * dj;
      const double fy = cy + 3 * s * dj;
      cells.push_back({fx + kR3 * s, fy + s, 0});
      cells.push_back({fx + 2 * kR3 * s, fy + 2 * s, 1});
    }
  }
  return cells;
}

Result<std::vector<LatticeCell>> cairo_cells(double cx, double cy, double diagonal, double s) {
  const double b = (1 + kR3) * s;
  const IndexRange n = around(diagonal / b);
  KOLVO_TRY_STATUS(check_cell_count(4 * n.count() * n.count()));
  // Directions 195°, 285°, 15°, 105° at distance √2·s: tiles 0 to 3.
  const double d = std::numbers::sqrt2 * s;
  // Each spoke is the one before turned by 90°, and its index is stored as the tile.
  // direct_opening_points turns the pentagon by that many quarter turns, so reordering the spokes
  // would misalign the tiles.
  const Point spokes[4] = {{-kCos15 * d, -kSin15 * d}, {kSin15 * d, -kCos15 * d}, {kCos15 * d, kSin15 * d},
                           {-kSin15 * d, kCos15 * d}};
  std::vector<LatticeCell> cells;
  cells.reserve(static_cast<std::size_t>(4 * n.count() * n.count()));
  for (std::int64_t i = n.lo; i <= n.hi; ++i) {
    for (std::int64_t j = n.lo; j <= n.hi; ++j) {
      const double fx = cx + b * static_cast<double>(i + j);
      const double fy = cy + b * static_cast<double>(i - j);
      for (std::uint64_t k = 0; k < 4; ++k) cells.push_back({fx + spokes[k].x, fy + spokes[k].y, k});
    }
  }
  return cells;
}

Result<std::vector<LatticeCell>> tiling_cells(const Tiling& tiling, const Rect& box, double cx, double cy,
                                              double diagonal, double s) {
  // A tile centred outside the box may still reach into it, by at most max_radius times the scale.
  const double grow = s * tiling.max_radius;
  auto grown = Rect::create(box.min_x - grow, box.min_y - grow, box.max_x + grow, box.max_y + grow);
  if (!grown) return fail(grown.error().text());
  // The shorter lattice vector needs the most steps to cross the box, so it sets the range for
  // both indices.
  const double shorter = std::min(std::hypot(tiling.a.x, tiling.a.y), std::hypot(tiling.b.x, tiling.b.y));
  const IndexRange n = around(2 * diagonal / (s * shorter));
  const double tiles = static_cast<double>(tiling.tiles.size());
  // The cap counts candidates, not the cells kept below, so a lattice can be refused even if few
  // of its centres would lie in the box.
  KOLVO_TRY_STATUS(check_cell_count(n.count() * n.count() * tiles));
  const Rect& g = *grown;
  std::vector<LatticeCell> cells;
  for (std::int64_t i = n.lo; i <= n.hi; ++i) {
    for (std::int64_t j = n.lo; j <= n.hi; ++j) {
      const double di = static_cast<double>(i), dj = static_cast<double>(j);
      const double fx = cx + s * (di * tiling.a.x + dj * tiling.b.x);
      const double fy = cy + s * (di * tiling.a.y + dj * tiling.b.y);
      for (std::size_t k = 0; k < tiling.centres.size(); ++k) {
        const double x = fx + s * tiling.centres[k].x;
        const double y = fy + s * tiling.centres[k].y;
        // k is found among the centres but later indexes the tiles, so the two lists must run in
        // step.
        if (g.min_x <= x && x <= g.max_x && g.min_y <= y && y <= g.max_y) cells.push_back({x, y, k});
      }
    }
  }
  return cells;
}

// Zero, negative and NaN radii all take the sharp path.
Result<Polygon> straight_or_rounded(std::vector<Point> points, double r) {
  if (r > 0) return rounded_polygon_uniform(points, r);
  return part::polygon_from_parts(std::move(points), std::nullopt);
}

// Scales the unit tile, moves it to the cell's centre and insets it by s − h, so s 10 and h 9
// leave a web of 2 between neighbours. With r 2 the tile must also survive an inset of 1 + 4 less
// a tiny tolerance. Failing either test yields no opening rather than an error.
Result<std::optional<Polygon>> tiling_opening(const Tiling& tiling, const LatticeCell& cell, double s, double h,
                                              double r) {
  if (cell.tile >= tiling.tiles.size()) return std::optional<Polygon>{};
  std::vector<Point> scaled;
  scaled.reserve(tiling.tiles[cell.tile].size());
  for (const Point& p : tiling.tiles[cell.tile]) scaled.push_back(Point{cell.x, cell.y} + p * s);
  std::vector<Point> opening = inset_convex_polygon(scaled, s - h);
  if (opening.empty()) return std::optional<Polygon>{};
  // A rounded opening needs room for twice its radius.
  if (r > 0 && inset_convex_polygon(scaled, (s - h) + 2 * r - 1e-6).empty()) return std::optional<Polygon>{};
  KOLVO_TRY(Polygon polygon, straight_or_rounded(std::move(opening), r));
  return std::optional<Polygon>(std::move(polygon));
}

std::vector<Point> direct_opening_points(TilePattern pattern, const LatticeCell& cell, double h) {
  const Point c{cell.x, cell.y};
  std::vector<Point> points;
  switch (pattern) {
    default: {  // hexagons, flat top and bottom
      // Distance to a corner for a hexagon whose sides lie h from the centre: h 3 gives about
      // 3.46.
      const double radius = 2 * h / kR3;
      for (int k = 0; k < 6; ++k) {
        const double angle = k * std::numbers::pi / 3;
        points.push_back(c + Point{radius * std::cos(angle), radius * std::sin(angle)});
      }
      break;
    }
    case tile_pattern::kTriangles: {
      // The first corner points up for tile 0 and down for the rest; corners lie 2·h out, which
      // puts the sides at h.
      const double theta = cell.tile == 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
      for (int k = 0; k < 3; ++k) {
        const double angle = theta + k * 2 * std::numbers::pi / 3;
        points.push_back(c + Point{2 * h * std::cos(angle), 2 * h * std::sin(angle)});
      }
      break;
    }
    case tile_pattern::kSquares:
      points = {c + Point{-h, -h}, c + Point{h, -h}, c + Point{h, h}, c + Point{-h, h}};
      break;
    case tile_pattern::kCairo: {
      // All five sides lie at distance h from the origin, so a smaller h shrinks the pentagon
      // evenly towards the cell's centre.
      const Point pentagon[5] = {{-h / kR3, -h},
                                 {h / kR3, -h},
                                 {(1 + kR3) * h / 2, (kR3 - 1) * h / 2},
                                 {0, 2 * h / kR3},
                                 {-(1 + kR3) * h / 2, (kR3 - 1) * h / 2}};
      // Reduced to 0 to 3 turns, so an index beyond the generated ones still gives a valid tile.
      const unsigned turns = cell.tile > 0xFFFFFFFFu ? 0u : static_cast<unsigned>(cell.tile % 4);
      for (Point p : pentagon) {
        // A quarter turn by swapping coordinates is exact, with no rounding from sines.
        for (unsigned t = 0; t < turns; ++t) p = {-p.y, p.x};
        points.push_back(c + p);
      }
      break;
    }
  }
  return points;
}

}  // namespace

Result<std::vector<LatticeCell>> lattice_cells(TilePattern pattern, const Rect& box, double s) {
  if (!(std::isfinite(s) && s > 0)) return fail("scale must be > 0, got " + format_display(s));
  const double cx = midpoint(box.min_x, box.max_x);
  const double cy = midpoint(box.min_y, box.max_y);
  const double w = box.max_x - box.min_x;
  const double h = box.max_y - box.min_y;
  const double diagonal = std::hypot(w, h);
  if (const Tiling* tiling = vent_tiling(pattern)) return tiling_cells(*tiling, box, cx, cy, diagonal, s);
  // Reached only without a tiling. An unknown pattern gets hexagon cells, matching the hexagon
  // default in direct_opening_points.
  switch (pattern) {
    case tile_pattern::kCairo:
      return cairo_cells(cx, cy, diagonal, s);
    case tile_pattern::kTriangles:
      return triangle_cells(cx, cy, diagonal, s);
    case tile_pattern::kSquares:
      return square_cells(cx, cy, w, h, s);
    default:
      return hexagon_cells(cx, cy, w, h, s);
  }
}

Result<std::optional<Polygon>> pattern_cell_opening(TilePattern pattern, const LatticeCell& cell, double s, double h,
                                                    double r) {
  if (const Tiling* tiling = vent_tiling(pattern)) return tiling_opening(*tiling, cell, s, h, r);
  KOLVO_TRY(Polygon polygon, straight_or_rounded(direct_opening_points(pattern, cell, h), r));
  return std::optional<Polygon>(std::move(polygon));
}

Result<Polygon> rounded_polygon_uniform(std::span<const Point> points, double r) {
  const std::vector<double> radii(points.size(), r);
  return mark::rounded_polygon(points, radii);
}

}  // namespace kolvo::product
