#include "geometry/geometry_error.h"

#include <cstdio>

namespace kolvo::geometry {

namespace {
std::string fixed6(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}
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
