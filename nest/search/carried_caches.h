// The search caches a nest leaves for the next one. A shape's first search on
// a board (the one that makes its cache) costs several times each later one,
// and after an edit most boards of the next nest hold what they held before.
// So each cache, just after the search that made it, is kept with the keys and
// bounds of the board's obstacles; a later first search of the same shape and
// settings starts from the kept cache whose board differs least, carried over
// (carry_search_cache). The search finds the same either way: only its cost
// changes. Only nests under a memory set to carry (PlacementMemory::
// set_carrying) keep and carry: elsewhere the copies would serve no nest.
//
// Each is kept packed (packed_cache.h) in one block counted at its allocated
// size, so the bound below is what the store holds.
//
// Bounds: two generations, as the placement memory keeps them, the newer
// turning older at half of kCarriedCacheBytes; at most kCarriedPerShape caches
// per shape and settings, the latest. A cache is carried only from a board
// differing in at most kMostCarriedChanges obstacles and no more than half of
// them: past that it forgets most of what it knew and costs its copy for
// little.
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

// A cache for the shape's first search on a board whose obstacles are
// `obstacles`, their keys `keys` (one per obstacle, in order): a kept one
// carried over to it, or none where none was kept for a board near enough.
struct CarriedCache {
  ShapeSearchCache cache;
  std::size_t changes = 0;  // the obstacles in which its board and this one differ
};
std::optional<CarriedCache> carried_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys,
                                                 const ObstacleList& obstacles);

// Keeps a copy of the cache, just searched on a board with these obstacles
// and keys, for later nests; one kept for the same board before is replaced.
void keep_search_cache(const CarriedCacheKey& key, std::span<const PlacementKey> keys, const ObstacleList& obstacles,
                       const ShapeSearchCache& cache);

// Whether the calling thread's nest carries caches: carrying is on and the
// thread's installed placement memory carries them. Asked on the nest's own
// thread, as the searches run on workers that install none.
bool cache_carrying_wanted();

// Tests and benchmarks: false makes every first search start from an empty
// cache and keeps nothing. Returns the setting it replaced.
bool set_cache_carrying_enabled(bool enabled);

// The emptying of the kept caches (clear_nest_caches does it too); their
// count and uses are carried_cache_count and carried_cache_uses.
void clear_carried_caches();

}  // namespace kolvo::nest
