/*
 * Empties the nest's caches in one call, and trims the two shape stores against a byte bound they
 * share. Settling loads that atomic bound once, so a bound set meanwhile counts from the next
 * settling.
 */
#include "nest/search/nest_caches.h"

#include <atomic>
#include <memory>
#include <vector>

#include "nest/search/board.h"
#include "nest/search/carried_caches.h"
#include "nest/search/free_beside.h"
#include "nest/search/pairs.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_search.h"

namespace kolvo::nest {

void clear_nest_caches() {
  clear_placement_cache();
  clear_pair_cache();
  clear_prepared_shapes();
  clear_area_free_shapes();
  clear_transform_memo();
  clear_own_outline_cores();
  clear_carried_caches();
}

namespace {

std::atomic<std::size_t> kept_shape_bound{kKeptShapeBytes};

}  // namespace

std::size_t kept_shape_bytes() { return prepared_shape_bytes() + area_free_shape_bytes(); }

std::optional<std::size_t> set_kept_shape_bytes_bound(std::optional<std::size_t> bytes) {
  return kept_shape_bound.exchange(bytes.value_or(kKeptShapeBytes));
}

void settle_kept_shapes() {
  const std::size_t bound = kept_shape_bound.load();
  // The stores count as one sum: at a 32 MiB bound, 20 + 16 goes over, while exactly 32 stays.
  if (kept_shape_bytes() > bound) {
    // One holder for all that is dropped, so it takes a single place in free_beside's queue.
    auto dropped = std::make_shared<std::vector<std::shared_ptr<void>>>();
    dropped->push_back(settle_prepared_shapes(GenerationStep::take_older));
    dropped->push_back(settle_area_free_shapes(GenerationStep::take_older));
    // Measured again, since the first step may have freed enough.
    if (kept_shape_bytes() > bound) {
      dropped->push_back(settle_prepared_shapes(GenerationStep::take_all));
      dropped->push_back(settle_area_free_shapes(GenerationStep::take_all));
    }
    free_beside(std::move(dropped));
  }
  // Runs under the bound too, and only after any dropping.
  settle_prepared_shapes(GenerationStep::age);
  settle_area_free_shapes(GenerationStep::age);
}

}  // namespace kolvo::nest
