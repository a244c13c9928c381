// Whether two outlines overlap, as the order borders of a manual layout and
// the layout checks judge it: vertex containment first, then proper edge
// crossings, on the outlines' straight-edged rings. Millimetres, y up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// The even-odd rule along a ray towards +x over the closed ring's edges; a
// horizontal edge never counts, an empty ring holds nothing.
bool point_in_ring(geometry::Point p, std::span<const geometry::Point> ring);

// A vertex of one lies inside the other, or edges cross (each edge's ends
// strictly either side of the other's line, a point on it counting as not
// left). An empty first ring overlaps nothing.
bool rings_overlap(std::span<const geometry::Point> a, std::span<const geometry::Point> b);

// `rings_overlap` of the two outlines' rings (`nest::polygon_points`, arcs
// replaced by straight pieces just outside them); a ring that cannot be made
// fails.
Result<bool, nest::NestError> outlines_overlap(const geometry::Polygon& a, const geometry::Polygon& b);

// Whether a placed part of `order` (`same_order` with its entry in `orders`)
// overlaps the outline. Placements of a negative index or no order are passed
// over; one of that order without a shape in `shapes` (indexed by piece) fails
// with "no shape {index}" (kind 0).
Result<bool, nest::NestError> order_parts_overlap_border(const geometry::Polygon& outline, const PartOrder& order,
                                                         std::span<const nest::Placement> placements,
                                                         std::span<const nest::NestPart> shapes,
                                                         std::span<const PartOrder> orders);

}  // namespace kolvo::job
