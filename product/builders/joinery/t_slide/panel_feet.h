// A ring panel's T-slide features: the top edge's T foot (or, for a panel in
// the joint's heads, a taller head), the bottom edge's feet, and a deck tab's
// mortise. Feet and heads are eight-point profiles grown from a straight edge
// (grow_edge_profile). Millimetres, y up, blanks counter-clockwise (bottom runs +x).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/t_slide.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Copied for one build.
struct TSlidePair {
  definition::SpecTable bottom;
  std::string bottom_name;  // key among the definition's joints
  definition::SpecTable top;
};

enum class EdgeRun { RightToLeft, LeftToRight };

struct StraightEdge {
  std::size_t index = 0;  // edge from point index to index + 1 (the last closes to 0)
  double start_x = 0.0;
};

// The first longest edge on y (ends within 1e-9) running the asked way;
// else "the blank has no straight edge to grow on".
Result<StraightEdge> find_straight_edge(const std::vector<geometry::Point>& points, double y, EdgeRun run);

// Centred `position` along `edge`. Fails with "growing a foot on an arc edge is not supported",
// "no edge {} in an outline of {} vertices", "a {} mm head at {} runs off a {} mm edge",
// or the edge profile's messages.
Result<geometry::Polygon> grow_t_slide_foot(geometry::Polygon outline, std::size_t edge, double position,
                                            const definition::TSlideFoot& spec);

// The bar reaches `top` out of the edge, outer top corners rounded by `round`;
// the spec's head height is unused. Checked only by the edge profile.
Result<geometry::Polygon> grow_t_head(geometry::Polygon outline, std::size_t edge, double position,
                                      const definition::TSlideFoot& spec, double top, double round);

// At {name}.centres (panel x) along the bottom edge (starting at x =
// walls.reach), last centre first. Fails with "expected a list of numbers, got {}",
// "expected a number, got {}", or the steps' messages.
Result<geometry::Polygon> grow_bottom_feet(definition::EvalScope& scope, const TSlidePair& pair, geometry::Polygon blank);

// The first tab_mortise joint's (its `when` unread), centred on (middle,
// {joint}.band); unchanged without one. Fails with the scope's or slot cutter's message.
Result<part::PartGeometry> cut_tab_mortise(definition::EvalScope& scope, part::PartGeometry part, double middle);

}  // namespace kolvo::product
