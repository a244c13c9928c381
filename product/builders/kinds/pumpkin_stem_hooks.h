// Two small checks and growths the part builder's kinds call after their
// layouts: the pumpkin stem's hooked tabs on its bottom edge, and whether the
// cutter fits the bin clip's slot. Millimetres.
#pragma once

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

// One hooked tab of the layout's profile on the first straight edge along y
// = 0 that runs in +x strictly across x, hooking toward its end; "no straight
// foot across x = {}" when there is none. Grown left to right, the second tab
// lands on the bottom edge's remainder beyond the first.
Result<geometry::Polygon> grow_stem_hook(const PumpkinStemLayout& layout, const geometry::Polygon& outline, double x);

// "TOOL: a {} mm bit cannot cut the clip's {} mm slot, two walls and the fit
// wide — use a narrower bit or thicker stock" when the bit (twice the corner
// radius) is wider than two thicknesses and the slide gap.
Status check_clip_slot_tool(const definition::CutParams& cut);

}  // namespace kolvo::product
