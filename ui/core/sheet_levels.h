// The sheet's paths flattened per detail level, one per power of two of the
// scale, so zooming reuses a flattening or prepares one in the background
// instead of cutting every arc again on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "ui/core/bounded_cache.h"
#include "ui/core/path_data.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui {

// ⌊log2 zoom⌋ for a positive finite zoom, else 0.
std::int32_t detail_level(double zoom);

// 0.2 / 2^(level + 1): at any scale of the level, [0.1, 0.2) pixels on screen.
double level_tolerance(std::int32_t level);

// Douglas–Peucker: the server's curves come cut far finer than a level shows,
// and every point kept is drawn every frame. The ends and points with a
// coordinate that is not a number stay; an odd last number is dropped.
PathPolyline simplified_polyline(const PathPolyline& line, double tolerance);

// 2 / 2^(level + 1) millimetres: at any scale of the level, a stroke this
// long covers at most two pixels on screen.
double level_smallest_stroke(std::int32_t level);

// A polyline whose box fits within `size` both ways, as it looks at that size:
// one segment along the box's longer side through its middle, plus one across
// when about square. An engraved letter at full view is such a speck, its
// dozen strokes a dozen rectangles a frame in software. A larger polyline, one
// under three points or with a non-number point comes back as is (an odd last
// number dropped).
std::vector<PathPolyline> speck_polylines(const PathPolyline& line, double size);

struct FlattenedSheet {
  // Per drawn path, in order: polylines in its own coordinates (offset not
  // applied; arc cutting and simplifying each within half the level's
  // tolerance; a stroked path's polylines under the smallest stroke as
  // specks), and its sheet box (min x, min y, max x, max y), offset applied,
  // grown by the tolerance. A path with no points has min above max.
  std::vector<std::vector<PathPolyline>> polylines;
  std::vector<std::array<double, 4>> boxes;
};

FlattenedSheet flatten_sheet_paths(const std::vector<DrawnPath>& paths, std::int32_t level);

// Approximate.
std::size_t flattened_sheet_bytes(const FlattenedSheet& flat);

using SheetLevelCache = BoundedCache<std::int32_t, FlattenedSheet>;
SheetLevelCache new_sheet_level_cache();

// Those neither cached nor pending, in order; each is added to `pending`.
std::vector<std::int32_t> levels_to_prepare(const std::vector<std::int32_t>& candidates,
                                            const SheetLevelCache& cache,
                                            std::set<std::int32_t>& pending);

}  // namespace kolvo::ui
