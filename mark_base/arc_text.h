// A line of text in the default line font set along a circle, as round plates
// carry their top and bottom texts.
#pragma once

#include <string_view>

#include "mark_base/art_record.h"

namespace kolvo::mark_base {

// The strokes of `text` (UTF-8) at cap height `height` (mm) along the circle
// of centre (cx, cy) and radius `radius`, centred on its top point (reading
// clockwise, letters outside) or, with `on_bottom`, its bottom point (reading
// anticlockwise, letters inside); both read left to right. Each glyph's
// advance is centred on the circle with its baseline tangent to it. Each drawn
// glyph takes its own path token, 0, 1, 2, ... in text order; spaces take none.
// May build the line fonts on first use. Never fails.
ArtRecord engrave_arc_line(std::string_view text, double height, double cx, double cy, double radius,
                           bool on_bottom);

}  // namespace kolvo::mark_base
