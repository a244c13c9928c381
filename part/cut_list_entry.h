// One line of a cut list: `quantity` identical pieces of one part's geometry.
#pragma once

#include <cstdint>

#include "part/part_geometry.h"

namespace kolvo::part {

struct CutListEntry {
  PartGeometry geometry;  // named after its part; thickness the stock's, mm
  std::uint32_t quantity = 0;
  friend bool operator==(const CutListEntry&, const CutListEntry&) = default;
};

}  // namespace kolvo::part
