// The three outlines of a plate across a ring of walls, all centred on the
// origin: tabbed (the plate a tab_mortise joint comes from), lobed (a short
// flat in the middle of every side and a lobe of two outward arcs at every
// corner) and plain (the rounded ring polygon). Millimetres, the plate's frame
// (see ring_walk.h).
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

// The spec of the tabbed outline of `part_name` for the tab_mortise `joint`
// and the plate's round, read in this order: the part's first ribs feature
// (width, height), {part}.flats, the joint's tab_width and tab_length,
// {joint}.root_run and corner_radius. Without a ribs feature (or a part
// definition) the ribs are off and both rib values 0.
Result<TabRingSpec> tab_ring_spec(definition::EvalScope& scope, std::string_view part_name, const NamedJoint& joint, double round);

// The lobed outline of an n-sided ring: every side keeps a flat 0.32 of the
// plain polygon's side long in its middle, and every corner becomes two arcs
// bulging `lobe` beyond their chords that meet where the plain plate's corner
// of radius `round` reaches furthest. Mirrored about y = 0 when `face_up` is
// set. A flats of 0 fails with the contour builder's zero-length edge.
Result<geometry::Polygon> lobed_ring_outline(std::uint32_t sides, double flats, double round, double lobe,
                                             bool face_up);

// The counter-clockwise arc from a to b that stands `height` beyond its chord
// (to the right of a → b, outward on a counter-clockwise outline).
geometry::EdgeArc lobe_arc(geometry::Point a, geometry::Point b, double height);

// One tab edge mark per straight edge of the outline, in vertex order.
std::vector<part::EdgeMark> straight_edge_marks(const geometry::Polygon& outline);

// The plain outline of the plate `part_name`: the ring polygon of the walls'
// ring with {part}.flats and {part}.corner_radius, mirrored when `face_up`.
Result<geometry::Polygon> plain_plate_outline(definition::EvalScope& scope, std::string_view part_name, bool face_up);

// The lobed outline of the plate `part_name` with lobes `lobe` high.
Result<geometry::Polygon> lobed_plate_outline(definition::EvalScope& scope, std::string_view part_name, double lobe,
                                              bool face_up);

}  // namespace kolvo::product
