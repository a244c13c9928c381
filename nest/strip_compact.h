// The strip made shorter by letting its parts overlap and pushing them apart
// again: from a clean pile, the strip is cut a little shorter, the parts
// standing past the new end are pushed back inside it, and the overlaps this
// leaves are worked away by moving one overlapping part at a time to the
// place (in any turn it may take) where it overlaps the others least (how
// deep each pair overlaps read from the no-fit polygon of their turns); pairs
// that keep overlapping weigh more each round, so the parts that must give
// way change. Once nothing overlaps under the placement tests the strip is
// cut again; when the overlaps cannot be worked away within the attempt's
// share, the cut is made smaller and the next attempt goes on from the pile
// of least overlap the failed one left; past the smallest cut the attempts
// start again from a small one until the work is spent or many fail in a
// row; the last clean pile is the answer. After a few failed attempts in a
// row the next ones start from a copy of the clean pile with a band of its
// parts turned half round together, which single moves cannot do. Each cut
// is attempted by a fixed number of chains side by side, each with draws of
// its own, and the lowest chain that ends clean gives the pile the next cut
// starts from. A pile of fewer than 48 parts is compacted a second time
// after the first (from the search's pile again for a small one, the shorter
// kept; on from the first's clean pile for the others). Every choice
// is drawn from a fixed seed and every bound counted from the layouts alone,
// so the answer is the same on every run and processor count.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"

namespace kolvo::nest {

// The cost of the compaction, counted from the layouts in units of about one
// corner of an exact overlap test (a depth read from a field, or a pair's
// bounds test, counting its share of such corners), beyond which no round of
// moves starts; the chains' attempts at one cut cost what the costliest of
// them that counted spent. A pile of fewer than 24 parts gets this times its
// share of 24 to the power 2.5. Before attempts went on from a failed one's pile of
// least overlap, on the strip benchmark at 6 workers (load 12-15), 4e8 left
// ALBANO 1.51 points behind its record, SWIM 4.55, SHIRTS 2.64 and TROUSERS
// 1.56, the longest nest 5.1 s and at most 20 processor-seconds, where 1.2e9
// gave 1.27, 4.25, 2.25 and 0.60 in nests of up to 11.5 s and 44
// processor-seconds; 2e8 left SWIM 6.29 behind. Going on from that pile costs
// about a tenth more time for a unit of work (more chain runs for each unit
// counted: rounds run ahead on a guessed failure that a chain ending later
// proves wrong, and more rounds whose chains all run to their end), so the
// bound is lower by about as much: over six seeds 3.5e8 leaves ALBANO 1.68
// points behind on the mean (was 1.87 at 4e8 before), SWIM 4.13 (5.26), SHIRTS
// 2.27 (2.54) and TROUSERS 1.12 (1.79), in nests as long and of as much
// processor time as before; 4e8 left SWIM 3.72 behind on three of them, in
// nests a tenth longer.
inline constexpr double kStripCompactWork = 3.5e8;

// The layout of `best` with its one board's pile made shorter; `best`
// unchanged when it has more than one board, a part with holes, or no
// shorter clean pile is found. The parts are the request's. Progress counts
// its share of `steps` on the calling thread's progress, where a
// cancellation is noticed (Cancelled).
Result<PassResult, NestError> compact_strip(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps);

// Tests: a cost bound in place of kStripCompactWork, taken as it is whatever
// the pile's size; none restores it. Returns the override it replaced.
std::optional<double> set_strip_compact_work_override(std::optional<double> work);

// Tests and benchmarks: the compaction's draws taken from another seed, so
// that its strength is judged over several seeds rather than the one shipped;
// none restores the shipped seed. Returns the override it replaced.
std::optional<std::uint64_t> set_strip_compact_seed_override(std::optional<std::uint64_t> seed);

}  // namespace kolvo::nest
