/*
 * Builds a rectangle only when neither axis is inverted, and puts both offending values in the
 * error. Equal values pass, so a rectangle may have zero width or height.
 */
#include "geometry/rect.h"

#include "base/float_text.h"

namespace kolvo::geometry {

GeometryResult<Rect> Rect::create(double min_x, double min_y, double max_x, double max_y) {
  if (min_x > max_x) {
    return fail(GeometryError::invalid_argument("minX (" + format_debug(min_x) + ") must be <= maxX (" +
                                                format_debug(max_x) + ")"));
  }
  if (min_y > max_y) {
    return fail(GeometryError::invalid_argument("minY (" + format_debug(min_y) + ") must be <= maxY (" +
                                                format_debug(max_y) + ")"));
  }
  return Rect{min_x, min_y, max_x, max_y};
}

}  // namespace kolvo::geometry
