#include "nest/search/nest_caches.h"

#include "nest/search/board.h"
#include "nest/search/carried_caches.h"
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
  clear_carried_caches();
}

}  // namespace kolvo::nest
