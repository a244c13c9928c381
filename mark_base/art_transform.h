// Art records mapped through a 2-D affine transform, and joined with their
// groups kept apart. Millimetres, y up. A negative determinant a·d − b·c
// mirrors and reverses every arc's turning sense (a zero one does not).
// Results share nothing with the inputs.
#pragma once

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/art_record.h"

namespace kolvo::mark_base {

// (x, y) -> (a·x + b·y + tx, c·x + d·y + ty).
struct Affine {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double tx = 0.0;
  double ty = 0.0;

  geometry::Point apply(geometry::Point p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  bool mirrors() const { return a * d - b * c < 0.0; }
};

// Vertices and arc centres mapped; straight edges and chords stay so. Fails
// with the polygon constructor's message.
Result<geometry::Polygon> transform_polygon(const geometry::Polygon& polygon, const Affine& transform);

// Every path, plain polygon and area mapped, tokens copied. Fails with the
// first polygon the constructor refuses.
Result<ArtRecord> transform_path_set(const ArtRecord& record, const Affine& transform);

// The first record's geometry, then the second's, whose tokens are raised by
// 1 + the first's largest (0 when it has none), so its groups never merge
// with the first's; -1 stays -1, and a raised token saturates at 2^31 - 1.
ArtRecord append_path_set(const ArtRecord& first, const ArtRecord& second);

}  // namespace kolvo::mark_base
