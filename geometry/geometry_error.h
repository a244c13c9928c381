// The one error type of every fallible operation of the polygon library.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"
#include "geometry/point.h"

namespace kolvo::geometry {

enum class GeometryErrorKind {
  InvalidArgument,
  DegenerateInput,
  OffsetGouged,  // only from the checked polygon set offset
};

struct GeometryError {
  GeometryErrorKind kind = GeometryErrorKind::InvalidArgument;
  std::string message;  // InvalidArgument, DegenerateInput
  // OffsetGouged: the offending result vertex, its distance from the input
  // boundary and the magnitude of the requested offset (mm).
  Point vertex;
  double distance = 0.0;
  double offset = 0.0;

  static GeometryError invalid_argument(std::string message) {
    return {GeometryErrorKind::InvalidArgument, std::move(message), {}, 0.0, 0.0};
  }
  static GeometryError degenerate_input(std::string message) {
    return {GeometryErrorKind::DegenerateInput, std::move(message), {}, 0.0, 0.0};
  }
  static GeometryError offset_gouged(Point vertex, double distance, double offset) {
    return {GeometryErrorKind::OffsetGouged, {}, vertex, distance, offset};
  }

  // "invalid argument: {}", "degenerate input: {}", or the offset check's sentence.
  std::string text() const;
  // The same text as a base-layer Error, for callers that speak kolvo::Result<T>.
  Error to_error() const { return Error(text()); }

  friend bool operator==(const GeometryError&, const GeometryError&) = default;
};

template <class T>
using GeometryResult = Result<T, GeometryError>;

inline Unexpected<GeometryError> fail(GeometryError error) {
  return Unexpected<GeometryError>{std::move(error)};
}

}  // namespace kolvo::geometry
