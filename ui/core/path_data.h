// SVG path data (`d`) into polylines for the canvas. Move, line, horizontal,
// vertical, arc and close are read; curves are refused with a message, since
// the server never writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kolvo::ui {

// Flat coordinates x0, y0, x1, y1, ...: an even count, at least two points.
// A closed outline simply ends on its first point.
using PathPolyline = std::vector<double>;

// Arcs are cut into chords whose sagitta stays within `tolerance` (path
// units), but never into more than this many per arc, so that a zero or a
// vanishing tolerance still ends.
inline constexpr std::size_t kMaxChordsPerArc = 4096;

// In the order begun; nothing partial on failure.
Result<std::vector<PathPolyline>> parse_path_data(std::string_view text, double tolerance);

}  // namespace kolvo::ui
