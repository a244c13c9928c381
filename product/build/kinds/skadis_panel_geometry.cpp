/*
 * Makes the panel's slot and half-hole outlines from lists of points, and reads from two settings
 * which face takes the mark. Slots are moved copies of one upright shape built at the origin,
 * while circles are made directly in place; an error in either returns no partial list.
 */
#include "product/build/kinds/skadis_panel_geometry.h"

#include "product/build/kinds/skadis_panel_layout.h"
#include "product/part/contour_builder.h"
#include "product/part/polygon_moves.h"

namespace kolvo::product {

Result<std::vector<geometry::Polygon>> skadis_slot_shapes(const std::vector<geometry::Point>& centres) {
  std::vector<geometry::Polygon> slots;
  slots.reserve(centres.size());
  // With no centres the slot shape is not built at all, so it cannot fail.
  if (centres.empty()) return slots;
  KOLVO_TRY(Obround lying, check_obround(0, 0, skadis::kSlotH, skadis::kSlotW));
  KOLVO_TRY(geometry::Polygon flat, horizontal_obround(lying));
  KOLVO_TRY(geometry::Polygon upright, rotated_quarter_polygon(flat));
  for (const geometry::Point& c : centres) {
    KOLVO_TRY(geometry::Polygon slot, translated_polygon(upright, c.x, c.y));
    slots.push_back(std::move(slot));
  }
  return slots;
}

Result<std::vector<geometry::Polygon>> seam_half_hole_circles(const std::vector<geometry::Point>& points) {
  std::vector<geometry::Polygon> circles;
  circles.reserve(points.size());
  for (const geometry::Point& p : points) {
    auto circle = geometry::Polygon::circle(p.x, p.y, 2.5);
    if (!circle) return fail(circle.error().to_error());
    circles.push_back(std::move(circle).value());
  }
  return circles;
}

bool skadis_mark_on_back(const mark::Settings& settings) {
  // Unset settings fall back to one side and the front, so by default the mark stays off the back.
  return settings.text_or_number("SHEET_SIDES", "one") == "two" && settings.text_or_number("MARK_FACE", "front") == "back";
}

}  // namespace kolvo::product
