// Called after the layouts: the pumpkin stem's hooked tabs, and whether the
// cutter fits the bin clip's slot. Millimetres.
#pragma once

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

// On the first straight edge on y = 0 running +x strictly across x, hooking
// toward its end; else "no straight foot across x = {}". Grown left to right,
// the second tab lands on the remainder beyond the first.
Result<geometry::Polygon> grow_stem_hook(const PumpkinStemLayout& layout, const geometry::Polygon& outline, double x);

// Fails when the bit (twice the corner radius) is wider than two thicknesses
// and the slide gap, with
// "TOOL: a {} mm bit cannot cut the clip's {} mm slot, two walls and the fit wide — use a narrower bit or thicker stock".
Status check_clip_slot_tool(const definition::CutParams& cut);

}  // namespace kolvo::product
