// Panels placed in 3-D for the slab tests: rectangular pieces with optional
// rectangular holes and pockets, and frames made from turns.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "part/part_geometry.h"
#include "part/placed_part.h"

namespace kolvo::assembly::testing {

using part::Frame3;
using part::PartGeometry;
using part::PlacedPart;
using part::Vec3;

// Polygon::rect takes a corner and a size, so the far corner is turned into one: rect(40, 20, 47,
// 80) is 7 wide and 60 high. The result is unwrapped without a check, so the corners must form a
// rectangle it accepts.
inline geometry::Polygon rect(double x0, double y0, double x1, double y1) {
  return geometry::Polygon::rect(x0, y0, x1 - x0, y1 - y0).value();
}

inline PartGeometry panel_piece(double width, double height, double thickness, std::string name = "panel") {
  return PartGeometry(std::move(name), rect(0, 0, width, height), thickness);
}

inline PlacedPart place(PartGeometry piece, const Frame3& frame, std::string name = "panel") {
  return PlacedPart::make(std::move(name), std::move(piece), frame);
}

// Only the origin is set; u, v and w keep Frame3's defaults, which the tests rely on as the world
// axes.
inline Frame3 at(double x, double y, double z) {
  Frame3 f;
  f.origin = {x, y, z};
  return f;
}

inline PartGeometry with_hole(PartGeometry piece, const geometry::Polygon& hole) {
  return part::add_polygons(std::move(piece), {hole}, "window", 0, 0);
}

// The depth counts up from z = 0 when from_front is true, else down from the top: 3 mm in a 6 mm
// panel leaves 3..6 or 0..3.
inline PartGeometry with_pocket(PartGeometry piece, const geometry::Polygon& region, double depth, bool from_front) {
  piece.pockets.push_back(part::Pocket{std::nullopt, region, depth, from_front, false});
  return piece;
}

}  // namespace kolvo::assembly::testing
