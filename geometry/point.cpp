#include "geometry/point.h"

#include "base/float_text.h"

namespace kolvo::geometry {

std::string to_string(const Point& point) {
  // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "literal" + string.
  std::string out(1, '(');
  out += format_debug(point.x);
  out += ", ";
  out += format_debug(point.y);
  out += ')';
  return out;
}

}  // namespace kolvo::geometry
