// The blocks of a pass: a rectangle that a pass places like any other item
// and that stands for the parts inside it, each at its offset. The array pass
// makes them (nest/arrays.h); every pass expands them back into their parts.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "nest/records.h"

namespace kolvo::nest {

struct BlockMember {
  double x = 0;  // the member's turned bounds' lower-left corner, from the block's
  double y = 0;
  NestPart part;  // shares the member's polygons
  std::int32_t turns = 0;
};

struct Block {
  std::vector<BlockMember> members;
  double width = 0;
  double height = 0;
};

// The blocks of one pass by their (negative) item ids.
using BlockMap = std::map<std::int32_t, Block>;

}  // namespace kolvo::nest
