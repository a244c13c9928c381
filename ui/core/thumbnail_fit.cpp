#include "ui/core/thumbnail_fit.h"

#include <algorithm>
#include <cmath>

namespace kolvo::ui {

ThumbnailFit thumbnail_fit(double width, double height, double margin, std::span<const double> bounds) {
  if (bounds.size() < 4) return {};
  const double x = bounds[0], y = bounds[1], w = bounds[2], h = bounds[3];
  const double room_w = width - 2 * margin;
  const double room_h = height - 2 * margin;
  if (!(w > 0) || !(h > 0) || !(room_w > 0) || !(room_h > 0)) return {};
  const double scale = std::min(room_w / w, room_h / h);
  if (!std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y)) return {};
  return {scale, margin + (room_w - w * scale) / 2 - x * scale, margin + (room_h - h * scale) / 2 - y * scale};
}

}  // namespace kolvo::ui
