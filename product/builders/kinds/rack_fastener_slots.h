// A rack faceplate's ear slots: a horizontal 10 × 6.5 mm obround at every ear
// hole point, so a panel slides onto rails whose holes are slightly off pattern.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The faceplate record with the ear slots under "fastener"; the count's and
// obround's failures unchanged.
Result<part::PartGeometry> add_fastener_slots(std::uint32_t units, bool ten_inch, std::string name, double thickness,
                                        geometry::Polygon outline);

}  // namespace kolvo::product
