// The T-slide features of a ring panel: the T-shaped foot (or, for a panel the
// joint names in its heads, a taller head) standing out of the panel's top
// edge, the row of feet along its bottom edge, and the mortise that takes a
// deck's tab. Feet and heads are eight-point profiles grown out of a straight
// edge of the blank (grow_edge_profile). Millimetres, y up, blanks
// counter-clockwise: the bottom edge runs towards +x, the top towards -x.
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

// The T-slide joints a ring panel stands on, copied for one build.
struct TSlidePair {
  definition::SpecTable bottom;
  std::string bottom_name;  // its key among the definition's joints
  definition::SpecTable top;
};

enum class EdgeRun { RightToLeft, LeftToRight };

struct StraightEdge {
  std::size_t index = 0;  // edge from point index to index + 1 (the last closes to 0)
  double start_x = 0.0;   // x of its first point
};

// The longest edge lying on y (both ends within 1e-9) that runs the asked way,
// the first of equal ones: "the blank has no straight edge to grow on".
Result<StraightEdge> find_straight_edge(const std::vector<geometry::Point>& points, double y, EdgeRun run);

// A foot centred `position` along edge `edge`: "growing a foot on an arc edge
// is not supported", "no edge {} in an outline of {} vertices", "a {} mm head
// at {} runs off a {} mm edge", or the edge profile's messages.
Result<geometry::Polygon> grow_t_slide_foot(geometry::Polygon outline, std::size_t edge, double position,
                                            const definition::TSlideFoot& spec);

// A head whose bar reaches `top` out of the edge, its two outer top corners
// rounded by `round`; the spec's head height is not used. Checked only by the
// edge profile.
Result<geometry::Polygon> grow_t_head(geometry::Polygon outline, std::size_t edge, double position,
                                      const definition::TSlideFoot& spec, double top, double round);

// The bottom joint's feet at its {name}.centres (panel x) along the blank's
// bottom edge, which starts at x = walls.reach; grown from the last centre to
// the first. Fails with "expected a list of numbers, got {}", "expected a
// number, got {}", or the messages of the steps.
Result<geometry::Polygon> grow_bottom_feet(definition::EvalScope& scope, const TSlidePair& pair, geometry::Polygon blank);

// The mortise of the product's first tab_mortise joint (its `when` is not
// consulted), centred on (middle, {joint}.band); the part unchanged without
// such a joint. Fails with the scope's or the slot cutter's message.
Result<part::PartGeometry> cut_tab_mortise(definition::EvalScope& scope, part::PartGeometry part, double middle);

}  // namespace kolvo::product
