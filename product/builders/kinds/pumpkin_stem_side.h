// The jack-o'-lantern stem's two side pieces, square against the stem on the
// lid, one foot tab in a lid slot; and the straight-foot search the stem's
// hooked tabs share. Millimetres, y up, the lid's surface on y = 0, the inner
// end (against the stem) at x = 0; outlines counter-clockwise.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The first straight edge on y = 0 (ends within 1e-9) strictly spanning x;
// else "no straight foot across x = {}" (x in its shortest form).
Result<std::size_t> straight_foot_edge(const geometry::Polygon& outline, double x);

// "stem_side": a foot side_length long, 2 × web high, a slant in to the neck
// at half the stem's height, the neck neck_width / 2 − side_offset wide to the
// stem's height, rounded at shoulder, slant and top; a tab t deep, side_tab long,
// centred at side_tab_at. Fails with the foot search's, tab's or polygon's sentence.
Result<part::PartGeometry> pumpkin_stem_side(const PumpkinStemLayout& layout);

}  // namespace kolvo::product
