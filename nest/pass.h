// The plain nest pass: every item, largest first, on the first open board that
// takes it, a new board when none does, unplaced when even an empty board
// cannot take it. Every other pass of the search runs through it. It counts
// one progress step per part an item stands for and reports through the
// calling thread's progress context, where a cancellation is noticed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "nest/arrays.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {

// The result of a pass and of the search.
struct PassResult {
  std::vector<std::vector<PlacedShape>> boards;  // in opening order; keep-outs included (part id -1)
  std::vector<std::uint32_t> unplaced;           // request part ids, pairs and blocks expanded
  std::uint64_t grouped = 0;                     // parts gathered into the pass's blocks, placed or not
};

// The ids of the pair's two parts when the table holds the id, else the id.
std::vector<std::uint32_t> expand_pair_id(std::int32_t id, const PairTable& pairs);
// The part ids an item stands for: a block's members in order (pairs
// expanded), otherwise expand_pair_id.
std::vector<std::uint32_t> expand_item_ids(std::int32_t id, const PairTable& pairs, const BlockMap& blocks);

// Counts `parts` placed parts on the calling thread's progress and reports
// the count, kept below the total so that the caller's own end is the last
// report; Cancelled when the thread's token is.
Result<void, NestError> count_progress(std::size_t parts);

// One complete nest of the items. Fails with the first failure of a placement
// or a progress report (Cancelled), dropping what was placed.
Result<PassResult, NestError> run_nest_pass(const std::vector<NestPart>& items, const SearchSettings& settings,
                                            const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                            const BlockMap& blocks);
// The same nest with the items taken in the order given rather than largest first.
Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>& ordered_items,
                                                     const SearchSettings& settings,
                                                     const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                                     const BlockMap& blocks);

}  // namespace kolvo::nest
