// The nine points of a box art is anchored by. Kept this low so the design
// records and the mark builders read anchor names with one rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace kolvo::mark_base {

// One byte; Center (0) is what a reader uses when no anchor is given.
enum class AnchorPoint : std::uint8_t {
  Center = 0,
  TopLeft = 1,
  TopCenter = 2,
  TopRight = 3,
  MiddleLeft = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
  Unknown = 255,
};

// "center", "top_left", ... "bottom_right", ASCII case ignored, nothing trimmed.
AnchorPoint parse_anchor_point(std::string_view text);

}  // namespace kolvo::mark_base
