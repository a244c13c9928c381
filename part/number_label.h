// An assembly number to engrave on a part, and the side of a directed edge
// the numbers of a joint stand on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "geometry/point.h"

namespace kolvo::part {

struct NumberLabel {
  std::optional<std::uint64_t> copy;  // absent: every copy of the part
  std::string part;
  geometry::Point position;   // mm, the part's own frame: centre of the number
  geometry::Point direction;  // unit vector along the writing
  double height = 0.0;        // mm, of the digits
  std::int32_t number = 0;
  friend bool operator==(const NumberLabel&, const NumberLabel&) = default;
};

// A side of a directed edge: Left of its direction (the normal (-dy, dx)) or Right.
enum class EdgeSide : std::uint8_t { Left, Right };

}  // namespace kolvo::part
