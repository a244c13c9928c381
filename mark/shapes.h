// Small shape builders shared by the marks, the kind geometry and the joinery.
// Millimetres, y up. A builder fails with a sentence, never a partial shape.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark_base/anchor_point.h"
#include "mark_base/art_record.h"

namespace kolvo::mark {

// The ring through `points` in order, corner j rounded with radii[j] (0 or
// less: sharp), cut back to use at most half of each neighbouring edge.
// Corners with a neighbour at the corner point itself, or on a straight line,
// stay sharp.
Result<geometry::Polygon> rounded_polygon(std::span<const geometry::Point> points, std::span<const double> radii);

// Counter-clockwise from (x, y), every corner rounded by r as rounded_polygon.
Result<geometry::Polygon> rounded_rect(double x, double y, double width, double height, double r);

// A box with corner radius r: a rounded rectangle while r is below half the
// shorter side, else a circle (square box) or a stadium.
Result<geometry::Polygon> rounded_box_shape(double x, double y, double w, double h, double r);

// The stadium filling the box (0, 0)–(w, h), upright when w < h; the obround
// check's errors. The ring runs clockwise, a square box's circle too.
Result<geometry::Polygon> obround_any_orientation(double w, double h);

// Lines of single-stroke lettering, each centred, all one height. A line's
// flag adds half a height of space above it (the first line's is never read).
struct StrokeTextBlock {
  std::vector<std::string> lines;
  std::vector<bool> flags;
  double height = 0.0;
};

// First cap line at y, every line centred on x, all lines bounded as one text
// (TextWork's refusal or cancellation).
Result<mark_base::ArtRecord> stroke_text_lines(const StrokeTextBlock& block, double x, double y);
// (lines - 1, the block's height down from the first cap line).
std::pair<std::size_t, double> stroke_text_lines_height(const StrokeTextBlock& block);

// The box of every path vertex (arc bulges of paths not counted) and every
// polygon's bounds; none for a record with no point. NaN propagates.
std::optional<geometry::Rect> paths_bounds(const mark_base::ArtRecord& art);

}  // namespace kolvo::mark
