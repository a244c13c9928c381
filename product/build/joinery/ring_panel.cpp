/*
 * Places polygon vertices on the circle through the corners, and builds a ring's side panel from a
 * shortened rectangle whose ends are fingered in turn, the second on the first one's result.
 */
#include "product/build/joinery/ring_panel.h"

#include <cmath>
#include <numbers>
#include <string>

#include "product/build/joinery/finger_joint.h"
#include "product/expr/walls.h"
#include "product/part/contour_builder.h"

namespace kolvo::product {

Result<geometry::Polygon> regular_polygon(std::uint32_t sides, double cx, double cy, double width, double rotation) {
  if (sides < 3) return fail("a polygon needs at least 3 sides, got " + std::to_string(sides));
  // Half the width is the apothem, and dividing it by cos(pi / sides) gives the corner radius: a
  // hexagon 100 wide gets 50 / 0.866 = 57.74.
  const double radius = width / (2 * std::cos(std::numbers::pi / sides));
  const double start = rotation * 0.017453292519943295;
  auto vertex = [&](std::uint32_t k) {
    const double angle = start + std::numbers::pi * 2 * k / sides;
    return geometry::Point{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
  };
  ContourBuilder contour(vertex(0));
  for (std::uint32_t k = 1; k < sides; ++k) {
    contour = ContourBuilder::edge_to(std::move(contour), vertex(k), geometry::EdgeArc::straight());
  }
  return ContourBuilder::close(std::move(contour));
}

Result<geometry::Polygon> ring_side_panel(const WallRing& ring) {
  // Edges of Polygon::rect: 1 up the right end, 3 down the left end.
  constexpr std::size_t kRightEnd = 1;
  constexpr std::size_t kLeftEnd = 3;
  const double k = ring_reach(ring);
  const double side = ring_side(ring.apothem, ring.sides);
  auto blank = geometry::Polygon::rect(k, 0, side - 2 * k, ring.height);
  if (!blank) return fail(blank.error().text());
  // With side 100, k 6 and a recess of 0.5, the blank runs from 6 to 94 and the fingers get a
  // depth of 5.5.
  const double depth = k - ring.cut.tab_recess;
  // The count is capped before the cast, since a larger unsigned value would turn negative.
  const auto fingers = static_cast<std::int32_t>(std::min<std::uint32_t>(ring.fingers, INT32_MAX));
  // Edge 3 is cut before edge 1 so that 1 still names the right end in the changed outline.
  KOLVO_TRY(geometry::Polygon left, cut_finger_joint(*blank, kLeftEnd, false, ring.cut, fingers, depth));
  return cut_finger_joint(left, kRightEnd, true, ring.cut, fingers, depth);
}

}  // namespace kolvo::product
