/*
 * Checks the unit count, starts the faceplate record from the given outline and adds one slot per
 * ear hole point, stopping at the first failure.
 */
#include "product/builders/kinds/rack_fastener_slots.h"

#include <vector>

#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using part::Obround;
using part::PartGeometry;
using part::add_fastener_polygon;
using part::check_obround;
using part::horizontal_obround;

Result<PartGeometry> add_fastener_slots(std::uint32_t units, bool ten_inch, std::string name, double thickness,
                                        geometry::Polygon outline) {
  KOLVO_TRY_STATUS(check_rack_units(units));
  PartGeometry part(std::move(name), std::move(outline), thickness);
  for (const geometry::Point& p : rack_ear_hole_points(units, ten_inch)) {
    KOLVO_TRY(Obround obround, check_obround(p.x, p.y, rack::kEarSlotW, rack::kEarSlotH));
    KOLVO_TRY(geometry::Polygon slot, horizontal_obround(obround));
    // The record is moved out and assigned back on each pass, so the slots add up in the order the
    // points come.
    part = add_fastener_polygon(std::move(part), std::move(slot));
  }
  return part;
}

}  // namespace kolvo::product
