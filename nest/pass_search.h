// The passes before any order search, and the few helpers the nest search's
// files share. Internal to nest/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {

constexpr const char* kThreadPanicked = "a nest thread panicked";

// Whether the area is a strip (at least kStripAspect times as long as wide)
// and the nest one of two items or more: its length is searched for, not its
// boards.
bool strip_area(const SearchSettings& settings, std::size_t items);

// The true outlines of the parts whose ids are in `stood_in`, put back in a
// layout of their box stand-ins at the same positions and turns.
Result<void, NestError> put_back_outlines(PassResult& layout, const std::vector<NestPart>& parts,
                                          const std::set<std::int32_t>& stood_in);

// The passes before any order search: the plain pass, the array and block
// passes and the plans, within `steps` of the progress count. `min_fill`: how
// full the `min_boards` boards would be with the parts' claimed area
// (BoardNeed::fill), which decides whether side passes start late.
Result<PassResult, NestError> pass_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                          std::uint32_t min_boards, double min_fill, double steps);

}  // namespace kolvo::nest
