// Building polygons from their parts, turning them by whole quarter turns
// (edge kinds kept; conventions as in part/polygon_moves.h), and telling
// polygons apart by their exact bits.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::part {

// The plain constructor without an arc list, the constructor with arcs
// otherwise; a refusal carries the polygon library's text.
Result<geometry::Polygon> polygon_from_parts(std::vector<geometry::Point> vertices,
                                             std::optional<std::vector<geometry::EdgeArc>> edge_arcs);

// A copy turned n quarter turns counter-clockwise: a plain copy for n = 0 (its
// computed measures kept), otherwise n quarter turns in a row, the first
// refusal ending it. Callers ask for 0 to 3.
Result<geometry::Polygon> turned_quarters(const geometry::Polygon& polygon, unsigned n);

// Exact identity, for keys, indexes and reuse: every coordinate the same bit
// pattern (every NaN one value, -0 differs from +0); arc entries both straight
// whatever their payload, or of the same kind, direction and bit-equal centre.
// Polygon's operator== compares numbers.
bool bit_equal(const geometry::Polygon& a, const geometry::Polygon& b);

}  // namespace kolvo::part
