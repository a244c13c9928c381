// Rigid moves of polygons and paths that keep their arcs: every vertex and arc
// centre moved alike, clockwise flags and edge kinds kept (a chord stays a
// chord, so a moved shape is never bent). Millimetres, y up; a quarter turn
// maps (x, y) to (-y, x) about the origin. Results have empty caches, so
// bounds read afterwards are the moved shape's.
#pragma once

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/polygon.h"

namespace kolvo::part {

// Fail only when the polygon constructor refuses the moved ring, with the
// polygon library's error text.
Result<geometry::Polygon> translated_polygon(const geometry::Polygon& polygon, double dx, double dy);
Result<geometry::Polygon> rotated_quarter_polygon(const geometry::Polygon& polygon);

geometry::Path translated_path(const geometry::Path& path, double dx, double dy);
geometry::Path rotated_quarter_path(const geometry::Path& path);

}  // namespace kolvo::part
