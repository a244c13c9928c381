/*
 * Builds a ring record after checking the side count alone.
 */
#include "definition/kind_records/wall_ring.h"

#include <string>

namespace kolvo::definition {

Result<WallRing> WallRing::create(std::uint32_t sides, double apothem, double height, const CutParams& cut,
                                  std::uint32_t fingers) {
  if (sides < 3) return fail("a ring needs at least 3 sides, got " + std::to_string(sides));
  // Aggregate order follows the struct, not the parameters: sides goes fourth.
  return WallRing{apothem, height, cut, sides, fingers};
}

}  // namespace kolvo::definition
