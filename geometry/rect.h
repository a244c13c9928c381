// Axis-aligned rectangle in millimetres (y up). A plain value; `Rect::create`
// is the checked constructor for outside input.
#pragma once

#include "geometry/geometry_error.h"

namespace kolvo::geometry {

struct Rect {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;

  // Fails with InvalidArgument when min_x > max_x or min_y > max_y (checked in
  // that order). The tests are plain comparisons, so NaN passes them.
  static GeometryResult<Rect> create(double min_x, double min_y, double max_x, double max_y);

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kolvo::geometry
