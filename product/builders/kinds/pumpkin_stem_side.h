// The side pieces of the jack-o'-lantern's stem: two cut alike, each standing
// square against a face of the stem on the lid, with one plain tab on its
// foot that drops into a slot of the lid. Also the search for a straight foot
// on y = 0 that the stem's own hooked tabs share.
//
// Conventions: millimetres, y up, the lid's surface along y = 0; a side
// piece's inner end (the one against the stem) at x = 0; outlines run
// counter-clockwise.
#pragma once

#include <cstddef>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The first edge, in outline order, that lies on y = 0 (both ends within 1e-9)
// with x strictly between its start's x and its end's x, and is straight; "no
// straight foot across x = {}" (x in its shortest form) when there is none.
Result<std::size_t> straight_foot_edge(const geometry::Polygon& outline, double x);

// A side piece named "stem_side", thickness t: a foot side_length long and
// 2 × web high, a slanted edge in to the neck at half the stem's height, the
// neck neck_width / 2 − side_offset wide up to the stem's height, rounded at
// the shoulder, the slant and the neck's top; one tab t deep and side_tab
// long centred at side_tab_at on the foot. Fails with the foot search's
// sentence, or with the tab's or the polygon's.
Result<part::PartGeometry> pumpkin_stem_side(const PumpkinStemLayout& layout);

}  // namespace kolvo::product
