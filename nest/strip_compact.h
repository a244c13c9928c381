// The strip made shorter by letting its parts overlap and pushing them apart:
// from a clean pile the strip is cut a little shorter, the parts past the new
// end pushed back in, and the overlaps worked away by moving one overlapping
// part at a time to where (in any turn) it overlaps the others least, pairs
// that keep overlapping weighing more each round. A clean pile is cut again;
// a failed one gives a smaller cut, from its pile of least overlap. The last
// clean pile is the answer (compactor.h holds the schedule and its constants).
// Every choice is drawn from a fixed seed and every bound counted from the
// layouts alone, so the answer is the same on every run and processor count.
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
// corner of an exact overlap test, beyond which no round of moves starts; the
// chains' attempts at one cut cost what the costliest that counted spent. A
// pile of fewer than 24 parts gets this times its share of 24 to the power
// 2.5. On the strip benchmark at 6 workers (load 12-15), with attempts going
// on from a failed one's pile of least overlap, which costs about a tenth more
// time per unit of work (rounds run ahead on a guess proven wrong, more rounds
// run to their end), 3.5e8 leaves over six seeds ALBANO 1.68 points behind its
// record on the mean, SWIM 4.13, SHIRTS 2.27 and TROUSERS 1.12 (1.87, 5.26,
// 2.54 and 1.79 at 4e8 without going on), in nests as long and of as much
// processor time; 4e8 left SWIM 3.72 behind on three seeds, in nests a tenth
// longer. Without going on, 4e8 left ALBANO to TROUSERS 1.51, 4.55, 2.64 and
// 1.56 behind (nests up to 5.1 s, 20 processor-seconds), 1.2e9 1.27, 4.25,
// 2.25 and 0.60 (11.5 s, 44 processor-seconds), 2e8 left SWIM 6.29 behind.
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
