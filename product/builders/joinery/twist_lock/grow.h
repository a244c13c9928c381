// Twist locks: a hooked tab spliced into one straight edge of an outline. Its
// stem stands on the edge and its head overhangs the stem on one side; pushed
// through a slot in the mating panel and dropped along it, the overhang
// catches behind that panel and its ramped underside pulls the joint tight.
// The tab grows on the right-hand side of the edge's direction, outward for a
// counter-clockwise outline. Millimetres.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/joinery/t_slide/foot.h"

namespace kolvo::product {

// The outline with one tab of `profile` on edge `edge`, its head centred
// `position` along the edge from the edge's start vertex, the hook facing the
// edge's end when `toward_end` is set. Afterwards the same edge index runs
// from the edge's start to the tab, so several locks on one edge are grown
// from the largest position down. Fails with "no edge {} in an outline of {}
// vertices", "a twist lock cannot be grown on an arc edge", "a {} mm head at
// {} runs off a {} mm edge", or the rounding's or polygon's message; the input
// is never changed.
Result<geometry::Polygon> grow_twist_lock(const geometry::Polygon& outline, std::size_t edge, double position,
                                          bool toward_end, const HookProfile& profile);

}  // namespace kolvo::product
