// Where a thumbnail's shapes go in their drawing area: the largest scale at
// which the bounds fit inside the margin, centred both ways. y grows
// downwards, as on screen; nothing is mirrored.
#pragma once

#include <span>

#include "ui/core/widget_records.h"

namespace kolvo::ui {

// `bounds` is x, y, width, height. Bounds that are short, empty, or do not
// fit any scale answer the identity (scale 1, no offset): nothing sensible
// can be drawn then, and the caller draws nothing.
ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds);

}  // namespace kolvo::ui
