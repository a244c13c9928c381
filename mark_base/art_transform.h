// Moving engraving art about: mapping a whole art record through a 2-D affine
// transform (placing a logo, turning a text line, mirroring a mark for the back
// face) and joining two records while keeping their groups apart.
//
// Conventions: millimetres, y up. A transform mirrors when its determinant
// a·d − b·c is negative; mirroring reverses the turning sense of every arc
// (a zero determinant does not). Results are fresh copies; inputs are never
// shared with them.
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

// The polygon with its vertices and arc centres mapped, arc senses inverted
// when the transform mirrors. Straight edges stay straight and chords (arcs
// already cut into straight pieces) stay chords. Fails with the polygon
// constructor's message.
Result<geometry::Polygon> transform_polygon(const geometry::Polygon& polygon, const Affine& transform);

// A new record with every path, plain polygon and area mapped; tokens copied.
// Fails with the message of the first polygon the constructor refuses; nothing
// partial is returned.
Result<ArtRecord> transform_path_set(const ArtRecord& record, const Affine& transform);

// The first record's geometry followed by the second's. The second's tokens
// are raised by 1 + the first's largest token (0 when the first has none), so
// its groups never merge with the first's; -1 stays -1, and a raised token
// saturates at 2^31 - 1.
ArtRecord append_path_set(const ArtRecord& first, const ArtRecord& second);

}  // namespace kolvo::mark_base
