// The search caches a nest leaves for the next one. A shape's first search on
// a board (making its cache) costs several times each later one, and after an
// edit most boards hold what they held before. So each new cache is kept with
// the keys and bounds of the board's obstacles, and a later first search of
// the same shape and settings starts from the kept cache whose board differs
// least (carry_search_cache): the same finds, cheaper. Only nests under a
// memory set to carry (PlacementMemory::set_carrying) keep and carry.
//
// Each is kept packed (packed_cache.h) in one block counted at its allocated
// size, so the bound is what the store holds. Two generations as in the
// placement memory, the newer turning older at half of kCarriedCacheBytes; at
// most kCarriedPerShape caches per shape and settings, the latest. A cache is
// carried only from a board differing in at most kMostCarriedChanges obstacles
// and no more than half of them: past that it forgets most of what it knew and
// costs its copy for little.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "nest/nest_engine.h"
#include "nest/records.h"
#include "nest/search/obstacle_list.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_key.h"
#include "nest/search/shape_search.h"

namespace kolvo::nest {

// Both generations together: the example's edit of a box keeps about 7 MB.
inline constexpr std::size_t kCarriedCacheBytes = std::size_t{24} << 20;
inline constexpr std::size_t kCarriedPerShape = 24;
inline constexpr std::size_t kMostCarriedChanges = 12;

// What decides a cache besides the board: the prepared shape (held, so that
// its address names it while kept), the search's settings and grid step.
struct CarriedCacheKey {
  std::shared_ptr<const PartShape> shape;
  SearchSettings settings;
  double step = 0;
};

// For the shape's first search on a board of `obstacles` (`keys` one per
// obstacle, in order): a kept cache carried over, or none where none was kept
// for a board near enough.
struct CarriedCache {
  ShapeSearchCache cache;
  std::size_t changes = 0;  // the obstacles in which its board and this one differ
};
std::optional<CarriedCache> carried_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys,
                                                 const ObstacleList& obstacles);

// Keeps a copy for later nests; one kept for the same board before is replaced.
void keep_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys, const ObstacleList& obstacles,
                       const ShapeSearchCache& cache);

// Whether carrying is on and the calling thread's installed placement memory carries.
// Asked on the nest's own thread, as the searches run on workers installing none.
bool cache_carrying_wanted();

// Tests and benchmarks: false makes every first search start from an empty
// cache and keeps nothing. Returns the setting it replaced.
bool set_cache_carrying_enabled(bool enabled);

// Empties the kept caches (clear_nest_caches does too); their count and uses
// are carried_cache_count and carried_cache_uses.
void clear_carried_caches();

}  // namespace kolvo::nest
