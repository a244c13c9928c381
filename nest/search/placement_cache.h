// The process-wide cache of placement searches: the outcome of every search
// (a place, or none) under the key of everything that decides it, so a
// repeated situation is answered from memory. One lock, held only for a lookup
// or a store, never during a search; failures are never stored. The map is
// emptied whole when a store finds 20000 entries or more.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_key.h"

namespace kolvo::nest {

inline constexpr std::size_t kPlacementCacheLimit = 20000;

// The part's place among the placed shapes: from the cache (a stored place
// carries this part's id), or from a search without per-board caches whose
// outcome is then stored.
Result<std::optional<PlacedShape>, NestError> place_with_cache(const NestPart& part,
                                                               const std::vector<PlacedShape>& placed,
                                                               const SearchSettings& settings);

// The stored outcome under the key: none when nothing is stored; a stored
// "no place" is an empty inner value.
std::optional<std::optional<PlacedShape>> lookup_placement(const PlacementKey& key);
// Stores an outcome, emptying the map first when it is full.
void store_placement(const PlacementKey& key, std::optional<PlacedShape> outcome);
std::size_t placement_cache_size();
void clear_placement_cache();

}  // namespace kolvo::nest
