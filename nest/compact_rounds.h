// The compaction's rounds of attempts (compact_rounds.cpp): a fixed count of
// chains per cut, the rounds after a guessed outcome run ahead on idle
// workers. Internal to nest/.
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "nest/compactor.h"
#include "nest/nest_error.h"

namespace kolvo::nest {

// The last clean pile the rounds from `clean` reach within the work bound of
// `c`, counting `steps` of the progress; a chain's failure, or a
// cancellation once noticed (Cancelled), fails it.
Result<CleanPile, NestError> compact_in_rounds(const Compactor& c, CleanPile clean, double steps);

// As set_strip_compact_seed_override: none is the shipped seed.
std::optional<std::uint64_t> swap_compaction_seed(std::optional<std::uint64_t> seed);
// The seed the rounds draw with now.
std::uint64_t compaction_seed();

}  // namespace kolvo::nest
