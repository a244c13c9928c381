// Where a thumbnail's shapes go in their drawing area: the largest scale at
// which the bounds fit inside the margin, centred both ways. y grows
// downwards, as on screen; nothing is mirrored. A point (x, y) of the
// content is drawn at (fit.x + x * scale, fit.y + y * scale).
#pragma once

#include <span>

#include "ui/core/widget_records.h"

namespace kolvo::ui {

// `bounds` is x, y, width, height. A side of no size leaves the scale to the
// other; with neither, or bounds that are not four numbers, the scale is 1
// and the content's origin (the bounds' corner) lands in the middle. The
// widget draws nothing for bounds without both a width and a height.
ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds);

}  // namespace kolvo::ui
