// The largest scale fitting the bounds inside the margin, centred. y grows
// down, nothing mirrored: (x, y) is drawn at
// (fit.x + x * scale, fit.y + y * scale).
#pragma once

#include <span>

#include "ui/core/widget_records.h"

namespace kolvo::ui {

// `bounds` is x, y, width, height. A side of no size leaves the scale to the
// other; with neither, or not four numbers, scale 1 with the bounds' corner
// in the middle. The widget draws nothing without both width and height.
ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds);

}  // namespace kolvo::ui
