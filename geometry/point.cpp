#include "geometry/point.h"

#include "base/float_text.h"

namespace kolvo::geometry {

std::string to_string(const Point& point) {
  return "(" + format_debug(point.x) + ", " + format_debug(point.y) + ")";
}

}  // namespace kolvo::geometry
