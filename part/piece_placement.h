// Where one piece lies on a board: its outline's bounding box starts at (x, y)
// after the piece is turned by `quarter_turns` quarter turns (x, y) -> (-y, x).
#pragma once

#include <cstdint>

namespace kolvo::part {

struct PiecePlacement {
  double x = 0.0;  // mm, board frame, datum corner bottom left
  double y = 0.0;
  std::int32_t part_index = 0;  // which job part the piece is; not read by the geometry
  std::uint32_t quarter_turns = 0;

  friend bool operator==(const PiecePlacement&, const PiecePlacement&) = default;
};

}  // namespace kolvo::part
