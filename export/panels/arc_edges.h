// Arc edges of a contour as the tab code reads them: the sweep runs from the
// edge's start vertex to its end the arc's way round (counter-clockwise
// positive), coinciding ends meaning a full turn. Radians, millimetres, y up.
#pragma once

#include <cstddef>
#include <optional>

#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

struct ArcEdge {
  geometry::Point centre;
  double radius = 0.0;
  double start_angle = 0.0;  // atan2 of (start - centre)
  double sweep = 0.0;        // in (0, 2π] counter-clockwise, [-2π, 0) clockwise
};

// x taken into [0, 2π) as fmod(fmod(x, 2π) + 2π, 2π).
double wrap_turn(double x);

// Whether edge i (no wrap) has an arc entry of kind Arc.
bool is_arc_edge(const geometry::Polygon& contour, std::size_t i);

// None when not an arc edge or past the vertices.
std::optional<ArcEdge> arc_edge(const geometry::Polygon& contour, std::size_t i);

// Whether edge i continues both its neighbours smoothly: the tangents at each
// of its ends and its neighbour's have a dot product above 0.999.
bool joins_smoothly(const geometry::Polygon& contour, std::size_t i);

// The point at `angle` on the arc's circle, and the unit normal there out of
// the contour's region (the radius, reversed where a probe 0.1 out along it
// lands inside).
struct ArcPoint {
  geometry::Point point;
  geometry::Point normal;
};
ArcPoint arc_point(const geometry::Polygon& contour, const ArcEdge& arc, double angle);

}  // namespace kolvo::exporting
