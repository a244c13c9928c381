// The search at the top of the nest: the plain pass on the calling thread and
// the first array pass beside it, the blocks of similar parts when the plain
// pass needed more than one board, then up to twelve array plans for the groups
// of identical parts, left once three in a row found nothing better; the best
// result is kept by one fixed comparison. It stops once a result uses no more
// boards than the fewest the parts could need; when the plain pass does, the
// array pass is stopped unseen (on one processor, never run). On a strip (at
// least kStripAspect times as long as wide), and elsewhere while the layout
// takes more boards than that bound, a walk over changed part orders follows
// within a fixed cost, replacing the answer only where it beats it; on a strip
// the end of a one-board pile is then packed again (strip_end.h). Every stop
// is decided by the layouts and orders alone, so the answer is the same for
// any number of processors.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/result.h"
#include "nest/arrays.h"
#include "nest/board_need.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"
#include "nest/search/pairs.h"
#include "nest/search_rules.h"

namespace kolvo::nest {

// The best nest of the work list `parts` (after pairing); `request_parts`
// only bound the board count. Off a strip, parts nothing can enter nest as
// their boxes (reach_box_stand_in), their outlines put back in the answer at
// the same positions and turns. The second thread runs under the caller's
// token and reports no progress; it is joined on every path. Its escaping
// exception, or a failure to start it, is "a nest thread panicked", reported
// after the plain pass's and the blocks step's own failures.
Result<PassResult, NestError> nest_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs);

}  // namespace kolvo::nest
