// The screw slots of a rack faceplate's ears: a horizontal 10 × 6.5 mm
// obround at every ear hole point of the rack standard, so a panel slides
// sideways onto rails whose holes are not quite where the pattern says.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The faceplate's part record (name, outline, thickness) with the ear slots
// of `units` units under the group "fastener"; the count's and obround's
// failures unchanged.
Result<part::PartGeometry> add_fastener_slots(std::uint32_t units, bool ten_inch, std::string name, double thickness,
                                        geometry::Polygon outline);

}  // namespace kolvo::product
