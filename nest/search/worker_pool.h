// The nest's share of the program's one worker loop (base/parallel_map): the
// processor count the nest sizes its work by, and the override tests and
// benchmarks set. Both are the program's own, so one override fixes the nest,
// the offsets and the process-wide budget of workers together.
#pragma once

#include <optional>

namespace kolvo::nest {

// processor_count(): the override when one is set, otherwise the system's count.
unsigned nest_processor_count();
// set_processor_count_override: a fixed count in place of the system's; none restores it.
void set_nest_processor_count_override(std::optional<unsigned> count);

}  // namespace kolvo::nest
