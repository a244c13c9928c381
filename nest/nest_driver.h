// The single entry of the nesting engine: identical parts merged so that each
// shape is analysed once, pairs of interlocking copies made into one
// rectangle, the search run once, and its boards turned into the result
// records. Reentrant: several calls may run at once on different threads.
#pragma once

#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {

// The search lengths of the options: the board's extents, the spacing, the
// larger of the margin and half the spacing (the margin for a NaN spacing),
// the in-hole clearance and the second gap.
SearchSettings search_settings_of(const NestOptions& options);

// What the search is given: the request's parts with each two copies of a
// shape that interlocks with its half-turned copy replaced by one pair
// rectangle (ids -2, -3, ... in the order made), and the table of those pairs.
struct WorkList {
  std::vector<NestPart> items;
  PairTable pairs;
};

// Groups the parts by shape in order of first appearance; a group of two or
// more that pairs gives pairs two at a time in request order, the rest as they
// are. Fails when the pair analysis or a pair rectangle fails.
Result<WorkList, NestError> make_work_list(const std::vector<NestPart>& parts, double spacing);

// The parts with only the holes some part of theirs could stand in: a hole is
// left out when every part's bounding box, in every turn it may take, is wider
// or taller than the hole's. No part can stand in such a hole, and one over it
// would cross the material around it, so to the search it is material: a
// vented panel's hundreds of vents would otherwise be carried, copied and
// tested in every shape and obstacle of the nest for nothing. Copies of one
// part keep sharing one list of holes.
std::vector<NestPart> without_idle_holes(const std::vector<NestPart>& parts);

// On as few boards of the options' size as the search finds, the idle holes
// left out (without_idle_holes). A board length or
// width not finite is refused (an input failure); a cancelled token installed
// by the caller gives Cancelled once a part is tried. No placement has a
// negative id; every unplaced id is the request's.
Result<NestResult, NestError> nest_parts_on_boards(const std::vector<NestPart>& parts, const NestOptions& options);

}  // namespace kolvo::nest
