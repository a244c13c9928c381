// The style tracers that trace_fretwork dispatches to, one per style, all with
// its signature. Each draws candidate cut-outs in the field by its own rule
// (see each source file); a field too small for the style gives an empty list.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/build/patterns/fretwork_style.h"

namespace kolvo::product {

// A rising sun on the bottom edge of the inner rectangle: a half-disc hub and
// 3 to 16 rays out to the edge.
Result<std::vector<geometry::Polygon>> trace_sunburst(const FretworkField& field);
// An odd row of towers, tallest in the middle, outer ones half height.
Result<std::vector<geometry::Polygon>> trace_skyline(const FretworkField& field);
// Chevron bands with 30° wings stacked from the top down.
Result<std::vector<geometry::Polygon>> trace_chevrons(const FretworkField& field);

}  // namespace kolvo::product
