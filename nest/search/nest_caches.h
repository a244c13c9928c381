// The process-wide caches of the nest, emptied together by tests and
// benchmarks that need a cold start.
#pragma once

namespace kolvo::nest {

// Empties the placement result cache, the pair cache and the prepared shapes.
void clear_nest_caches();

}  // namespace kolvo::nest
