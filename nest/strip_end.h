// The end of a strip's pile packed again after the search: the parts bounding
// the used length (a few, or all in a last stretch) taken off and put back by
// the placement search into the holes and gaps the pile left, in every turn,
// smaller first, larger first or in a drawn order, each where it reaches least
// far or touches most. Trials run side by side in fixed-size batches from one
// pile; the batch's best is taken when no worse (less far, or as far with a
// smaller sum of far ends), so the walk goes on along a level stretch. A fixed
// seed and a cost counted from the layouts alone give the same answer on every
// run and processor count.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"

namespace kolvo::nest {

// The cost of the trials, in placements each weighted by its part's vertices
// times the vertices on the board it meets, beyond which no trial starts.
inline constexpr double kStripEndWork = 7e6;
// Trials in a row without a kept layout after which the packing stops, and
// the trials run side by side from one pile.
inline constexpr unsigned kStripEndTrialsWithoutGain = 96;
inline constexpr unsigned kStripEndBatch = 6;

// `best` unchanged when it has more than one board or no trial shortens it.
// Each trial counts its share of `steps` on the calling thread's progress,
// where a cancellation is noticed (Cancelled); a placement's failure fails it.
Result<PassResult, NestError> pack_strip_end(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps);

// Tests: a cost bound in place of kStripEndWork; none restores it. Returns
// the override it replaced.
std::optional<double> set_strip_end_work_override(std::optional<double> work);

}  // namespace kolvo::nest
