// The fewest boards a nest's parts could need (min_boards_for), with how full
// those boards would be: the bound the nest search stops at and the order
// walk off a strip is weighed by. Internal to nest/.
#pragma once

#include <cstdint>
#include <vector>

#include "nest/pass.h"
#include "nest/records.h"

namespace kolvo::nest {

// The fewest boards the request could need and how full the parts' claimed
// area would leave them (1 where no part can be placed at all).
struct BoardNeed {
  std::uint32_t fewest = 0;
  double fill = 1;
};

// The bound of min_boards_for, and the fill of the fewest boards by the
// parts' plain claimed areas (notches not counted).
BoardNeed board_need(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                     const std::vector<KeepOut>& keep_outs);

}  // namespace kolvo::nest
