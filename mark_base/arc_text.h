// A line of text in the default line font set along a circle, as round plates
// carry their top and bottom texts.
#pragma once

#include <string_view>

#include "mark_base/art_record.h"

namespace kolvo::mark_base {

// Cap height in mm; centred on the circle's top point (reading clockwise,
// letters outside) or, `on_bottom`, its bottom point (anticlockwise, letters
// inside); both read left to right. Each glyph's advance is centred on the
// circle, its baseline tangent. Drawn glyphs take path tokens 0, 1, 2, ... in
// text order; spaces none. May build the line fonts on first use.
ArtRecord engrave_arc_line(std::string_view text, double height, double cx, double cy, double radius,
                           bool on_bottom);

}  // namespace kolvo::mark_base
