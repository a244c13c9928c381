/*
 * Builds the debug text of points, the list form calling the single-point form for each corner.
 */
#include "formats/vec3.h"

#include "base/float_text.h"

namespace kolvo::formats {

std::string debug_form(const Vec3& v) {
  return "Vec3 { x: " + format_debug(v.x) + ", y: " + format_debug(v.y) + ", z: " + format_debug(v.z) + " }";
}

std::string debug_form(const std::vector<Vec3>& corners) {
  std::string out = "[";
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Separators go before later items, so an empty list gives "[]".
    if (i > 0) out += ", ";
    out += debug_form(corners[i]);
  }
  out += ']';
  return out;
}

}  // namespace kolvo::formats
