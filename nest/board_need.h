// The fewest boards a nest's parts could need, with how full they would be:
// the bound the nest search stops at and the order walk off a strip is weighed
// by. Internal to nest/ but for min_boards_for (reached through nest_search.h).
#pragma once

#include <cstdint>
#include <vector>

#include "nest/pass.h"
#include "nest/records.h"

namespace kolvo::nest {

// The fewest boards the request could need, 0 without parts and at least 1
// otherwise (also when no part fits a board), saturated: the larger of
// - the parts' outline areas, each grown by half the spacing all round (or of
//   the second gap where flagged and smaller; a non-rectangle by at least its
//   grown_area_bound, which counts notches no neighbour can enter), over the
//   usable area (the board less the edge clearance, grown as much, less the
//   keep-outs' union within it), rounded up; and
// - the count of hole-free rectangles more than half the usable length long
//   and, with the spacing, more than half its width wide in every turn they
//   may take (or the same across), as no two of them share a board.
// Parts that fit no board in any turn are left out; holes count as their
// parts' own area.
std::uint32_t min_boards_for(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                             const std::vector<KeepOut>& keep_outs);

// `fill`: of the fewest boards by the parts' plain claimed areas (notches not
// counted); 1 where no part can be placed at all.
struct BoardNeed {
  std::uint32_t fewest = 0;
  double fill = 1;
};

// min_boards_for's bound with its fill.
BoardNeed board_need(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                     const std::vector<KeepOut>& keep_outs);

}  // namespace kolvo::nest
