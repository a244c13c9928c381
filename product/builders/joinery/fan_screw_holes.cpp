/*
 * Adds four circles to a part at the corners of a square around the fan's centre, the square's
 * half side looked up by size code. The part is moved through one call per hole and handed back.
 */
#include "product/builders/joinery/fan_screw_holes.h"

#include <array>
#include <string>
#include <utility>

#include "geometry/polygon.h"
#include "part/contour_builder.h"

namespace kolvo::product {
namespace {

// Half the hole spacing, mm, by fan size code.
constexpr std::array<double, 8> kHalfSpacing{16, 20, 25, 30, 35.75, 41.25, 52.5, 62.25};
constexpr double kHoleRadius = 2.15;

}  // namespace

Result<part::PartGeometry> fan_screw_holes(part::PartGeometry part, const FanPlacement& fan) {
  // Must come before the lookup, which does no range check of its own.
  if (fan.size >= kHalfSpacing.size()) return fail("no standard fan size code " + std::to_string(fan.size));
  // Code 6 gives 52.5, so a fan centred at (100, 100) gets holes at 47.5 and 152.5 on both axes.
  const double a = kHalfSpacing[fan.size];
  const std::array<geometry::Point, 4> centres{
      geometry::Point{fan.x - a, fan.y - a}, {fan.x - a, fan.y + a}, {fan.x + a, fan.y - a}, {fan.x + a, fan.y + a}};
  for (geometry::Point centre : centres) {
    auto hole = geometry::Polygon::circle(centre.x, centre.y, kHoleRadius);
    if (!hole) return fail(hole.error().text());
    part = part::add_polygons(std::move(part), {std::move(*hole)}, "fastener", 0, 0);
  }
  return part;
}

}  // namespace kolvo::product
