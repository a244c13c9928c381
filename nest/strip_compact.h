// The strip made shorter by letting its parts overlap and pushing them apart:
// a clean pile is cut a little shorter, the parts past the end pushed back in,
// and one overlapping part at a time moved to where (in any turn) it overlaps
// least, pairs that keep overlapping weighing more each round. A clean pile is
// cut again; a failed one gives a smaller cut from its pile of least overlap;
// the last clean pile is the answer (schedule and constants in compactor.h).
// Draws from a fixed seed and bounds counted from the layouts alone give the
// same answer on every run and processor count.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"

namespace kolvo::nest {

// The cost, counted from the layouts in units of about one corner of an exact
// overlap test, past which no round of moves starts; the chains' attempts at
// one cut cost what the costliest that counted spent. A pile of fewer than 24
// parts gets this times its share of 24 to the power 2.5. Strip benchmark at 6
// workers (load 12-15), attempts going on from a failed one's pile of least
// overlap (about a tenth more time per unit of work: rounds run ahead on a
// wrong guess, more rounds run to their end): 3.5e8 leaves over six seeds
// ALBANO 1.68 points behind its record on the mean, SWIM 4.13, SHIRTS 2.27,
// TROUSERS 1.12 (1.87, 5.26, 2.54, 1.79 at 4e8 without going on), in nests as
// long and of as much processor time; 4e8 left SWIM 3.72 behind on three
// seeds, nests a tenth longer. Without going on, 4e8 left ALBANO to TROUSERS
// 1.51, 4.55, 2.64, 1.56 behind (nests up to 5.1 s, 20 processor-seconds),
// 1.2e9 1.27, 4.25, 2.25, 0.60 (11.5 s, 44 processor-seconds); 2e8 left SWIM
// 6.29 behind.
inline constexpr double kStripCompactWork = 3.5e8;

// `best` unchanged when it has more than one board, a part with holes, or no
// shorter clean pile is found. Progress counts its share of `steps` on the
// calling thread's progress, where a cancellation is noticed (Cancelled).
Result<PassResult, NestError> compact_strip(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps);

// The compactions answered from memory (placement_cache.h's CompactedPile)
// in this process (a diagnostic for tests and benchmarks; relaxed, never reset).
std::uint64_t kept_compaction_uses();

// Tests: a cost bound in place of kStripCompactWork, taken as it is whatever
// the pile's size; none restores it. Returns the override it replaced.
std::optional<double> set_strip_compact_work_override(std::optional<double> work);

// Tests and benchmarks: another seed, to judge the compaction over several
// seeds; none restores the shipped one. Returns the override it replaced.
std::optional<std::uint64_t> set_strip_compact_seed_override(std::optional<std::uint64_t> seed);

}  // namespace kolvo::nest
