// A round-bottomed (U) notch in a straight edge: its points and its two sides
// as line entries. It opens left of P→Q (into a counter-clockwise outline's
// material), d deep and never wider than 20 mm.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"

namespace kolvo::product {

// A straight line recorded on a part: kind 0.
struct LineEntry {
  geometry::Point start;
  geometry::Point end;
  std::uint16_t kind = 0;
  friend bool operator==(const LineEntry&, const LineEntry&) = default;
};

// With u the unit direction P→Q, n its left normal, m = min(d, 10) and e = d −
// m: T − m·u and T + m·u (the mouth), T − m·u + e·n and T + m·u + e·n (the
// bottom ends of the sides), T + e·n (the centre of the bottom semicircle).
// Fails with "a notch needs an edge direction: P and Q are the same point".
Result<std::array<geometry::Point, 5>> u_notch_points(double depth, geometry::Point p, geometry::Point q,
                                                      geometry::Point t);

// In the order a walk from P to Q passes them (down, then up); none when no
// longer than 1e-9. Fails as u_notch_points does.
Result<std::vector<LineEntry>> u_notch_side_lines(double depth, geometry::Point p, geometry::Point q,
                                                  geometry::Point t);

}  // namespace kolvo::product
