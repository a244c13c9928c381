/*
 * Cuts a rectangular blank into a wall panel by fingering its left end, then passing that result
 * on to have its right end fingered.
 */
#include "product/builders/joinery/ring_panel.h"

#include <cmath>
#include <numbers>
#include <string>

#include "product/builders/joinery/finger_joint.h"
#include "definition/expr/walls.h"
#include "part/contour_builder.h"

namespace kolvo::product {

Result<geometry::Polygon> ring_side_panel(const definition::WallRing& ring) {
  // Edges of Polygon::rect: 1 up the right end, 3 down the left end.
  constexpr std::size_t kRightEnd = 1;
  constexpr std::size_t kLeftEnd = 3;
  const double k = definition::ring_reach(ring);
  const double side = definition::ring_side(ring.apothem, ring.sides);
  auto blank = geometry::Polygon::rect(k, 0, side - 2 * k, ring.height);
  if (!blank) return fail(blank.error().text());
  const double depth = k - ring.cut.tab_recess;
  // Capped before the cast because a larger unsigned count does not fit the signed type.
  const auto fingers = static_cast<std::int32_t>(std::min<std::uint32_t>(ring.fingers, INT32_MAX));
  KOLVO_TRY(geometry::Polygon left, cut_finger_joint(*blank, kLeftEnd, false, ring.cut, fingers, depth));
  // The left end is the rectangle's last edge, so cutting it first leaves the right end at index
  // 1.
  return cut_finger_joint(left, kRightEnd, true, ring.cut, fingers, depth);
}

}  // namespace kolvo::product
