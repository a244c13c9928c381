/*
 * Takes the margin off both ends of each axis, derives one scale from the sides with a size, then
 * offsets by the leftover room.
 */
#include "ui/core/thumbnail_fit.h"

#include <cmath>

namespace kolvo::ui {

ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds) {
  const double room_w = width - 2 * margin;
  const double room_h = height - 2 * margin;
  double x = 0, y = 0, w = 0, h = 0;
  double scale = 1;
  if (bounds.size() == 4) {
    x = bounds[0];
    y = bounds[1];
    w = bounds[2];
    h = bounds[3];
    if (w > 0 && h > 0) {
      // A NaN ratio on one axis leaves the scale to the other.
      const double by_height = room_h / h;
      scale = std::isnan(by_height) ? room_w / w : std::fmin(room_w / w, by_height);
    } else if (w > 0) {
      scale = room_w / w;
    } else if (h > 0) {
      scale = room_h / h;
    }
  }
  // Width 100, margin 10, x 5, w 40, scale 2: 10 + (80 - 80) / 2 - 10 = 0, so x 5 draws at 10.
  return {scale, margin + (room_w - w * scale) / 2 - x * scale, margin + (room_h - h * scale) / 2 - y * scale};
}

}  // namespace kolvo::ui
