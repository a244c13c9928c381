// Blocks of similar parts: parts whose long side, short side and area lie
// within 3 % of each other, packed side by side in a strip with the ordinary
// placement search, become one rectangle each, so that nearly equal parts
// (walls of boxes of slightly different depth) nest together.
#pragma once

#include <vector>

#include "base/result.h"
#include "nest/arrays.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::nest {

struct SimilarBlocks {
  std::vector<NestPart> items;  // blocks where their groups stood, other parts as they are
  BlockMap blocks;              // empty when no group of two or more could be packed
};

// Long sides, short sides and areas of the unturned outlines each within 3 %
// of the larger; a NaN comparison fails.
bool similar_parts(const NestPart& r, const NestPart& p);

// Every packable group of similar parts (ids 0 and up, one quarter-turn flag)
// replaced by a block; a group whose strip cannot take a member stays single.
// A block that cannot fit an empty board (so the pass leaves it unplaced)
// stops packing once that shows (by the members' area, or those placed so
// far), standing as a rectangle of its least size, members at its corner.
// Fails with a polygon or placement failure (Cancelled included).
Result<SimilarBlocks, NestError> make_similar_blocks(const std::vector<NestPart>& parts,
                                                     const SearchSettings& settings);

}  // namespace kolvo::nest
