// Flattening the sheet's paths per detail level: one level per power of two
// of the view's scale, so that zooming reuses a flattening or prepares one in
// the background instead of cutting every arc again on the UI thread.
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

// 0.2 / 2^(level + 1): at any scale of the level, the tolerance on screen
// lies in [0.1, 0.2) pixels.
double level_tolerance(std::int32_t level);

// The polyline without the points that lie within `tolerance` of the chord
// between the points kept about them (Douglas–Peucker): the server's outlines
// carry curves already cut finely, far finer than a level shows, and every
// point kept is drawn work on every frame. The ends stay, and so does every
// point with a coordinate that is not a number. An odd last number is dropped.
PathPolyline simplified_polyline(const PathPolyline& line, double tolerance);

// 2 / 2^(level + 1) millimetres: at any scale of the level, a stroke this
// long covers at most two pixels on screen.
double level_smallest_stroke(std::int32_t level);

// A polyline whose box fits within `size` on both sides, as what it looks
// like at that size: one segment along the box's longer side through its
// middle, or, when the box is about as tall as it is wide, that segment and
// one across it. An engraved letter at full view is such a speck, and its
// dozen strokes would cost a software renderer a dozen rectangles a frame. A
// larger polyline, one of fewer than three points or one with a point that
// is not a number comes back alone as it is (an odd last number dropped).
std::vector<PathPolyline> speck_polylines(const PathPolyline& line, double size);

struct FlattenedSheet {
  // Per drawn path, in order: its polylines in its own coordinates (offset
  // not applied; arcs cut and runs of points simplified within half the
  // level's tolerance each, so the drawing stays within the tolerance; a
  // stroked path's polylines under the level's smallest stroke drawn as
  // specks), and its box (min x, min y, max x, max y) on the sheet, offset
  // applied and grown by the tolerance. A path with no points keeps an empty
  // box (min above max).
  std::vector<std::vector<PathPolyline>> polylines;
  std::vector<std::array<double, 4>> boxes;
};

FlattenedSheet flatten_sheet_paths(const std::vector<DrawnPath>& paths, std::int32_t level);

// What a flattening holds in memory, about.
std::size_t flattened_sheet_bytes(const FlattenedSheet& flat);

// The flattened levels of the sheet held, by level, within their bound.
using SheetLevelCache = BoundedCache<std::int32_t, FlattenedSheet>;
SheetLevelCache new_sheet_level_cache();

// The candidates, in order, neither cached nor pending; each one produced is
// added to `pending`.
std::vector<std::int32_t> levels_to_prepare(const std::vector<std::int32_t>& candidates,
                                            const SheetLevelCache& cache,
                                            std::set<std::int32_t>& pending);

}  // namespace kolvo::ui
