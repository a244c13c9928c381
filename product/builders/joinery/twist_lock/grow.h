// Twist locks: a hooked tab spliced into a straight edge; pushed through the
// mating panel's slot and dropped along it, the overhang catches behind and
// its ramped underside pulls the joint tight. Grows right of the edge
// (outward on a counter-clockwise outline). Millimetres.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/joinery/t_slide/foot.h"

namespace kolvo::product {

// The head centred `position` from the edge's start, hooking toward its end
// when `toward_end`. Afterwards the edge index runs from its start to the tab,
// so grow several locks on one edge from the largest position down. Fails with
// "no edge {} in an outline of {} vertices", "a twist lock cannot be grown on an arc edge",
// "a {} mm head at {} runs off a {} mm edge", or the rounding's or polygon's message.
Result<geometry::Polygon> grow_twist_lock(const geometry::Polygon& outline, std::size_t edge, double position,
                                          bool toward_end, const HookProfile& profile);

}  // namespace kolvo::product
