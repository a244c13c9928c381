/*
 * Words an error from its kind: two kinds prefix the stored message, while a gouge carries no
 * message and has its sentence built from the vertex and the two lengths, so an offset of 2 at
 * distance 1.9 reads as gouged by 0.1.
 */
#include "geometry/geometry_error.h"

#include "base/float_text.h"

namespace kolvo::geometry {

namespace {
std::string fixed6(double value) { return format_fixed(value, 6); }
}  // namespace

std::string GeometryError::text() const {
  switch (kind) {
    case GeometryErrorKind::InvalidArgument:
      return "invalid argument: " + message;
    case GeometryErrorKind::DegenerateInput:
      return "degenerate input: " + message;
    case GeometryErrorKind::OffsetGouged:
      return "offset result vertex " + to_string(vertex) + " is " + fixed6(distance) +
             " from the input boundary but the offset distance is " + fixed6(offset) +
             ": the offset gouged " + fixed6(offset - distance) + " inside the true offset";
  }
  return message;
}

}  // namespace kolvo::geometry
