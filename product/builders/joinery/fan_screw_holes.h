// A case fan's four screw holes on a rack panel at the standard spacing, under
// "fastener", by which the assembly guides know fastener holes.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Codes 0 to 7: fans of 40, 50, 60, 70, 80, 92, 120 and 140 mm.
using FanSize = std::uint8_t;

struct FanPlacement {
  double x = 0.0;  // mm, centre on the part
  double y = 0.0;
  FanSize size = 0;
};

// Four 4.3 mm holes, one batch each: (x − a, y − a), (x − a, y + a),
// (x + a, y − a), (x + a, y + a), a half the hole spacing. Fails, dropping the
// part, with the circle's message or "no standard fan size code {}" above 7.
Result<part::PartGeometry> fan_screw_holes(part::PartGeometry part, const FanPlacement& fan);

}  // namespace kolvo::product
