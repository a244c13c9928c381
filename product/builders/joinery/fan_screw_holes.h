// The four mounting screw holes of a case fan on a rack panel, at the hole
// spacing of the standard fan sizes. The holes go in under the group name
// "fastener", by which the assembly guides know fastener holes.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Codes 0 to 7: fans of 40, 50, 60, 70, 80, 92, 120 and 140 mm.
using FanSize = std::uint8_t;

struct FanPlacement {
  double x = 0.0;  // mm, the fan's centre on the part
  double y = 0.0;
  FanSize size = 0;
};

// The part with four 4.3 mm holes added, one batch each, in the order (x − a,
// y − a), (x − a, y + a), (x + a, y − a), (x + a, y + a), a half the size's
// hole spacing. Fails with the circle's message, or "no standard fan size
// code {}" for a code above 7; the part is dropped on failure.
Result<part::PartGeometry> fan_screw_holes(part::PartGeometry part, const FanPlacement& fan);

}  // namespace kolvo::product
