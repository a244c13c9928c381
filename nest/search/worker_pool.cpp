#include "nest/search/worker_pool.h"

#include "base/parallel_map.h"

namespace kolvo::nest {

unsigned nest_processor_count() { return processor_count(); }

void set_nest_processor_count_override(std::optional<unsigned> count) { set_processor_count_override(count); }

}  // namespace kolvo::nest
