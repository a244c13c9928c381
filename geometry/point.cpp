/*
 * Formats points for messages and measures segments and rings, keeping no state between calls.
 */
#include "geometry/point.h"

#include "base/float_text.h"
#include "geometry/measures.h"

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

double squared_distance_to_segment(Point p, Point a, Point b) {
  const Point ab = b - a, ap = p - a;
  const double len2 = norm2(ab);
  // A segment shorter than 1e-9 counts as its point a, which also keeps a zero len2 out of the
  // division.
  if (len2 < 1e-18) return norm2(ap);
  const double along = dot(ap, ab);
  if (along <= 0) return norm2(ap);
  if (along >= len2) return norm2(p - b);
  // Height times length: a (0,0), b (4,0), p (1,3) give c = 12, and 144 / 16 = 9.
  const double c = cross(ab, ap);
  return c * c / len2;
}

double shoelace_area(std::span<const Point> vertices) {
  const std::size_t n = vertices.size();
  if (n < 3) return 0;
  double twice = 0;
  // The modulo closes the ring; a simple counter-clockwise ring sums positive, a clockwise one
  // negative.
  for (std::size_t i = 0; i < n; ++i) twice += cross(vertices[i], vertices[(i + 1) % n]);
  return twice / 2;
}

}  // namespace kolvo::geometry
