// The record of a product whose walls close into a regular ring.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::definition {

struct WallRing {
  double apothem = 0.0;  // mm, centre to the middle of a side
  double height = 0.0;   // mm
  CutParams cut;         // the product's
  std::uint32_t sides = 3;
  std::uint32_t fingers = 0;  // finger count of each corner joint

  // The checked constructor ("new" is taken): fewer than 3 sides fails with
  // "a ring needs at least 3 sides, got {}"; everything else is kept as given.
  static Result<WallRing> create(std::uint32_t sides, double apothem, double height, const CutParams& cut,
                                 std::uint32_t fingers);

  friend bool operator==(const WallRing&, const WallRing&) = default;
};

}  // namespace kolvo::definition
