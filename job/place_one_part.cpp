/*
 * Finds room for one shape in a rectangle of a board that is already laid out. place_one_part
 * shifts the fixed shapes and the placed parts into the rectangle's coordinates, hands both to the
 * cached search as obstacles, and shifts the answer back to the board. Every obstacle must go
 * through the same shift, or clearances would be measured between different frames.
 */
#include "job/place_one_part.h"

#include <string>

#include "nest/nest_engine.h"
#include "part/polygon_moves.h"

namespace kolvo::job {

using nest::NestError;
using nest::NestPart;
using nest::Placement;
using nest::PlacedShape;

Result<PlacedShape, NestError> placed_shape_of(const NestPart& part, const Placement& placement) {
  // Turned by the placement's turns, its turned bounds' corner on (x, y).
  auto shape = nest::place_through_transform(part, {{placement.x, placement.y}, {0, 0}, placement.turns, 0});
  if (!shape) return fail(shape.error());
  shape->position = {placement.x, placement.y};
  shape->turns = placement.turns;
  return shape;
}

// With a rectangle at x = 100 the caller passes dx = -100, so a shape at x = 120 ends at 20.
Result<std::vector<geometry::Polygon>, NestError> obstacles_in_rect(const std::vector<geometry::Polygon>& shapes,
                                                                   double dx, double dy) {
  std::vector<geometry::Polygon> moved;
  moved.reserve(shapes.size());
  for (const geometry::Polygon& shape : shapes) {
    auto m = nest::nest_result(part::translated_polygon(shape, dx, dy));
    if (!m) return fail(m.error());
    moved.push_back(std::move(*m));
  }
  return moved;
}

Result<std::optional<Placement>, NestError> place_one_part(const NestPart& part, const std::vector<NestPart>& parts,
                                                           const std::vector<Placement>& placements, double spacing,
                                                           const BoardRect& rectangle,
                                                           const std::vector<geometry::Polygon>& fixed_shapes) {
  const double rx = rectangle.x, ry = rectangle.y;
  auto fixed = obstacles_in_rect(fixed_shapes, -rx, -ry);
  if (!fixed) return fail(fixed.error());

  std::vector<PlacedShape> obstacles;
  obstacles.reserve(fixed->size() + placements.size());
  for (const geometry::Polygon& shape : *fixed) {
    auto points = nest::polygon_points(shape);
    if (!points) return fail(points.error());
    PlacedShape placed;
    // Copied here and moved on the next line; the other way round, the footprint would be taken
    // from an emptied ring.
    placed.footprint = *points;
    placed.outline = std::move(*points);
    placed.position = {shape.bounds().min_x, shape.bounds().min_y};
    placed.part = 0;
    placed.turns = 1;
    obstacles.push_back(std::move(placed));
  }
  // Nothing is filtered by the rectangle: a part left of or below it stays an obstacle, with
  // negative coordinates.
  for (const Placement& p : placements) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= parts.size())
      return fail(NestError::input("no shape " + std::to_string(p.part) + " to place"));
    auto placed = placed_shape_of(parts[static_cast<std::size_t>(p.part)], {p.x - rx, p.y - ry, p.part, p.turns});
    if (!placed) return fail(placed.error());
    obstacles.push_back(std::move(*placed));
  }

  nest::SearchSettings settings;
  settings.area_width = rectangle.width;
  settings.area_length = rectangle.length;
  settings.spacing = spacing;
  // Half the gap is kept to the rectangle's edge, so spacing 6 gives 3; zero or negative spacing
  // gives 0.
  settings.edge_clearance = spacing > 0 ? spacing / 2 : 0;
  settings.in_hole_clearance = spacing;
  settings.spacing_b = spacing;
  auto found = nest::place_with_cache(part, obstacles, settings);
  if (!found) return fail(found.error());
  // The search ran but found no room, which is an empty answer and not an error.
  if (!*found) return std::optional<Placement>{};
  const PlacedShape& shape = **found;
  // Back to board coordinates: (20, 5) in a rectangle at (100, 50) becomes (120, 55).
  return std::optional<Placement>{Placement{shape.position.x + rx, shape.position.y + ry, part.id, shape.turns}};
}

}  // namespace kolvo::job
