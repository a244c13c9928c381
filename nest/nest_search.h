// The search at the top of the nest: the plain pass on the calling thread and
// the first array pass beside it, similar-part blocks when the plain pass
// needed more than one board, then up to twelve array plans, left once three
// in a row found nothing better; the best kept by one fixed comparison. It
// stops at a result on no more boards than the parts could need (where the
// plain pass's does, the array pass is stopped unseen; on one processor it
// never runs). On a strip (at least kStripAspect times as long as wide), and
// elsewhere while above that bound, an order walk follows within a fixed cost;
// on a strip a one-board pile's end is then packed again (strip_end.h). Every
// stop is decided by the layouts and orders alone: the same answer on any
// processor count.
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

// `parts` is the work list (after pairing); `request_parts` only bound the
// board count. Off a strip, parts nothing can enter nest as their boxes
// (reach_box_stand_in), their outlines put back at the same places and turns.
// The second thread runs under the caller's token, reports no progress and is
// joined on every path; an exception escaping it, or a failure to start it, is
// "a nest thread panicked", after the plain pass's and blocks step's failures.
Result<PassResult, NestError> nest_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs);

}  // namespace kolvo::nest
