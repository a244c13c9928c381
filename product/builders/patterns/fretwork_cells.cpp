/*
 * Turns grid cells and node triples into closed outlines for cutting. For the network style, a
 * triangle is shrunk, the node discs are cut out of it and the rest is clipped to the field. For
 * the circuit style, pads and traces share one CircuitGrid: each checks the occupancy for room and
 * then claims its cells, so shapes made earlier limit those made later. Both also draw from one
 * FretworkRandom, so the order of calls changes the result.
 */
#include "product/builders/patterns/fretwork_cells.h"

#include <cmath>
#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/tiling.h"
#include "part/contour_builder.h"
#include "part/polygon_parts.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using part::ContourBuilder;
using part::polygon_from_parts;

// With pitch 3 and zero offsets, lane 1 step 2 lies 6 across the lanes and 6 along them. When
// transposed the two distances swap axes.
Point CircuitGrid::point(std::int64_t lane, std::int64_t step) const {
  const double l = lane_offset + pitch * 2 * static_cast<double>(lane);
  const double s = step_offset + pitch * static_cast<double>(step);
  return transposed ? Point{origin.x + s, origin.y + l} : Point{origin.x + l, origin.y + s};
}

// False outside the grid lets callers ask about step -1 at a border without a special case, but it
// also means that false does not prove a cell exists.
bool CircuitGrid::taken(std::int64_t lane, std::int64_t step) const {
  if (step < 0 || step >= steps || lane < 0 || lane >= static_cast<std::int64_t>(occupancy.size())) return false;
  const auto& row = occupancy[static_cast<std::size_t>(lane)];
  return step < static_cast<std::int64_t>(row.size()) && row[static_cast<std::size_t>(step)] != 0;
}

// Ignoring cells off the grid lets a shape at a border claim its neighbours without a bounds
// check.
void CircuitGrid::mark(std::int64_t lane, std::int64_t step) {
  if (step < 0 || step >= steps || lane < 0 || lane >= static_cast<std::int64_t>(occupancy.size())) return;
  auto& row = occupancy[static_cast<std::size_t>(lane)];
  if (step < static_cast<std::int64_t>(row.size())) row[static_cast<std::size_t>(step)] = 1;
}

namespace {

// A radius missing for a listed point also reads as 0, which makes the circle in network_cell fail
// rather than leave out the disc.
std::pair<Point, double> node_at(const NetworkNodes& nodes, NodeRef ref) {
  if (ref.ring >= nodes.points.size() || ref.index < 0) return {{0, 0}, 0.0};
  const auto& ring = nodes.points[ref.ring];
  const auto index = static_cast<std::size_t>(ref.index);
  if (index >= ring.size()) return {{0, 0}, 0.0};
  const double radius =
      ref.ring < nodes.radii.size() && index < nodes.radii[ref.ring].size() ? nodes.radii[ref.ring][index] : 0.0;
  return {ring[index], radius};
}

Result<PolygonSet> clip(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_paths,
                        geometry::ClipOp op) {
  auto checked = geometry::polygon_clip(subject, clip_paths, op, geometry::FillRule::NonZero);
  if (!checked) return fail(checked.error().text());
  return std::move(checked).value();
}

// The band of width w from p to q, as a one-polygon region.
Result<PolygonSet> band(Point p, Point q, double w) {
  // p and q must differ, since the offset n is divided by their distance. From (0, 0) to (4, 0)
  // with w = 2, n is (0, 1) and the corners run (0, -1), (4, -1), (4, 1), (0, 1),
  // counter-clockwise.
  const Point d = q - p;
  const double length = std::hypot(d.x, d.y);
  const Point n = Point{-d.y, d.x} * ((w / 2) / length);
  ContourBuilder b(p - n);
  b = ContourBuilder::edge_to(std::move(b), q - n, EdgeArc::straight());
  b = ContourBuilder::edge_to(std::move(b), q + n, EdgeArc::straight());
  b = ContourBuilder::edge_to(std::move(b), p + n, EdgeArc::straight());
  KOLVO_TRY(Polygon ring, ContourBuilder::close(std::move(b)));
  return PolygonSet({std::move(ring)});
}

struct Cell {
  std::int64_t lane;
  std::int64_t step;
};

}  // namespace

// The discs are built before the triangle is shrunk, so a bad radius fails even where the triangle
// would leave nothing.
Result<std::vector<Polygon>> network_cell(const NetworkNodes& nodes, const std::array<NodeRef, 3>& refs, double web,
                                          const std::vector<Polygon>& field) {
  std::array<Point, 3> corners;
  std::vector<Polygon> discs;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto [centre, radius] = node_at(nodes, refs[i]);
    auto disc = Polygon::circle(centre.x, centre.y, radius);
    if (!disc) return fail(disc.error().text());
    discs.push_back(std::move(disc).value());
    corners[i] = centre;
  }
  std::vector<Point> triangle{corners[0], corners[1], corners[2]};
  // The inset gets its corners counter-clockwise whatever order the refs come in. For (0, 0), (0,
  // 4), (4, 0) the cross product is -16, so the last two swap.
  if (!(geometry::cross(corners[1] - corners[0], corners[2] - corners[0]) > 0)) {
    triangle = {corners[0], corners[2], corners[1]};
  }
  // Half a web off each side leaves a full web between two cells that share an edge. A triangle
  // too small for that gives an empty list, not a failure.
  std::vector<Point> shrunk = inset_convex_polygon(triangle, web / 2);
  if (shrunk.empty()) return std::vector<Polygon>{};
  KOLVO_TRY(Polygon cell, polygon_from_parts(std::move(shrunk), std::nullopt));
  // A union with no clip paths merges overlapping discs with each other before they are
  // subtracted.
  KOLVO_TRY(PolygonSet nodes_union, clip(discs, {}, geometry::ClipOp::Union));
  KOLVO_TRY(PolygonSet open, clip({std::move(cell)}, nodes_union.polygons(), geometry::ClipOp::Difference));
  KOLVO_TRY(PolygonSet inside, clip(open.polygons(), field, geometry::ClipOp::Intersection));
  return region_outlines(inside);
}

Result<std::vector<Polygon>> scatter_grid_pads(CircuitGrid& grid, FretworkRandom& random, double p, double d) {
  std::vector<Polygon> pads;
  for (std::int64_t g = 0; g < grid.lanes; ++g) {
    const bool has_row = g < static_cast<std::int64_t>(grid.occupancy.size());
    for (std::int64_t k = 0; k < grid.steps; ++k) {
      // The draw comes first: every visited cell consumes exactly one.
      if (!(random.unit() < p)) continue;
      if (has_row) {
        // A pad needs its own step and both neighbours free, then claims all three. After a pad at
        // step 4 has taken 3 to 5, step 7 is the next that can hold one, as a pad at 6 would need
        // 5. Other lanes are not checked.
        if (grid.taken(g, k - 1) || grid.taken(g, k) || (k + 1 < grid.steps && grid.taken(g, k + 1))) continue;
        grid.mark(g, k - 1);
        grid.mark(g, k);
        grid.mark(g, k + 1);
      }
      const Point at = grid.point(g, k);
      auto pad = Polygon::circle(at.x, at.y, d / 2);
      if (!pad) return fail(pad.error().text());
      pads.push_back(std::move(pad).value());
    }
  }
  return pads;
}

// The walk is collected in local lists and the grid is marked only once it has succeeded, so a
// start that fails claims nothing, though its random draws are spent. The caller must pass a step
// inside the grid, as only the lane is checked here.
Result<std::optional<Polygon>> circuit_trace(CircuitGrid& grid, std::int32_t lane, std::int32_t step,
                                             FretworkRandom& random, double w, double rho) {
  using None = std::optional<Polygon>;
  std::int64_t i = lane;
  const std::int64_t j0 = step;
  if (i < 0 || i >= grid.lanes) return None{};
  if (grid.taken(i, j0 - 1) || grid.taken(i, j0) || grid.taken(i, j0 + 1)) return None{};
  const std::int64_t i0 = i;
  std::int64_t pos = j0;
  const std::int64_t steps = grid.steps;
  std::vector<Cell> path{{i, pos}};
  std::vector<Cell> reserved{{i, pos}};
  auto free = [&grid](std::int64_t g, std::int64_t k) { return !grid.taken(g, k); };

  for (;;) {
    const std::int64_t run = pos - j0;
    // Before two steps there is no chance to stop. At 13 steps a sideways move can still add two,
    // which is how a trace reaches 15.
    if (run >= 2) {
      if (run >= 14) break;
      if (random.unit() < 0.06) break;
    }
    if (random.unit() < 0.35) {
      const std::int64_t other = i + random.direction();
      // The sideways move goes one lane over and two steps on. Lanes are two pitches apart, so
      // this is a 45 degree line. It passes between the two cells at pos + 1, so both must be
      // free, and the step after the landing cell must be free too. If refused, the walk tries a
      // straight step instead.
      const bool allowed = 0 <= pos + 2 && pos + 2 < steps && 0 <= other && other < grid.lanes && free(other, pos) &&
                           (!(0 <= pos + 1 && pos + 1 < steps) || (free(i, pos + 1) && free(other, pos + 1))) &&
                           free(other, pos + 2) && !(pos + 3 < steps && grid.taken(other, pos + 3));
      if (allowed) {
        reserved.push_back({i, pos + 1});
        reserved.push_back({other, pos + 1});
        reserved.push_back({other, pos + 2});
        path.push_back({other, pos + 2});
        i = other;
        pos += 2;
        continue;
      }
    }
    // The cell at pos + 2 must be free as well, because the finished trace claims one cell past
    // its end.
    const bool blocked =
        pos + 1 < 0 || pos + 1 >= steps || grid.taken(i, pos + 1) || (pos + 2 < steps && grid.taken(i, pos + 2));
    if (!blocked) {
      reserved.push_back({i, pos + 1});
      path.push_back({i, pos + 1});
      ++pos;
      continue;
    }
    if (pos - j0 >= 2) break;
    return None{};
  }

  // The side cells of diagonal moves are claimed too, though the path itself skips them.
  for (const Cell& c : reserved) grid.mark(c.lane, c.step);
  grid.mark(i0, j0 - 1);
  grid.mark(i, pos + 1);

  std::vector<PolygonSet> parts;
  std::vector<Point> points;
  for (const Cell& c : path) points.push_back(grid.point(c.lane, c.step));
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    KOLVO_TRY(PolygonSet piece, band(points[k], points[k + 1], w));
    parts.push_back(std::move(piece));
  }
  KOLVO_TRY(PolygonSet first_pad, circle_region(points.front().x, points.front().y, rho));
  KOLVO_TRY(PolygonSet last_pad, circle_region(points.back().x, points.back().y, rho));
  parts.push_back(std::move(first_pad));
  parts.push_back(std::move(last_pad));
  // Neighbouring bands share a path point and the pads sit on the end points, so the pieces merge
  // into one outline, which is taken as the first polygon.
  auto united = geometry::polygon_union_all(parts, geometry::FillRule::NonZero);
  if (!united) return fail(united.error().text());
  if (united->empty()) return fail("a trace drew nothing");
  return None(united->polygons().front().clone());
}

}  // namespace kolvo::product
