// A plate's outlines across a ring of walls, centred on the origin: tabbed
// (a tab_mortise joint's `from`), lobed (a flat mid-side, two outward arcs per
// corner) and plain (the rounded ring polygon). Millimetres, the plate's frame
// (ring_walk.h).
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "product/builders/elements/plate_openings.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Read in this order: the part's first ribs feature (width, height),
// {part}.flats, the joint's tab_width and tab_length, {joint}.root_run and
// corner_radius. Without a ribs feature (or definition) ribs are off, values 0.
Result<TabRingSpec> tab_ring_spec(definition::EvalScope& scope, std::string_view part_name, const NamedJoint& joint, double round);

// Each side keeps a middle flat 0.32 of the plain side long; each corner
// becomes two arcs bulging `lobe` beyond their chords, meeting where the plain
// corner of radius `round` reaches furthest. Mirrored about y = 0 when
// `face_up`. A flats of 0 fails with the contour builder's zero-length edge.
Result<geometry::Polygon> lobed_ring_outline(std::uint32_t sides, double flats, double round, double lobe,
                                             bool face_up);

// Counter-clockwise, `height` beyond the chord to the right of a → b
// (outward on a counter-clockwise outline).
geometry::EdgeArc lobe_arc(geometry::Point a, geometry::Point b, double height);

// In vertex order.
std::vector<part::EdgeMark> straight_edge_marks(const geometry::Polygon& outline);

// The walls' ring polygon with {part}.flats and {part}.corner_radius,
// mirrored when `face_up`.
Result<geometry::Polygon> plain_plate_outline(definition::EvalScope& scope, std::string_view part_name, bool face_up);

Result<geometry::Polygon> lobed_plate_outline(definition::EvalScope& scope, std::string_view part_name, double lobe,
                                              bool face_up);

}  // namespace kolvo::product
