// The process-wide caches of the nest, emptied together by tests and
// benchmarks that need a cold start.
#pragma once

namespace kolvo::nest {

// Empties the placement result cache, the pair cache, the prepared shapes, the
// transformed shapes of pairs and blocks, and the search caches carried from
// one nest to the next.
void clear_nest_caches();

}  // namespace kolvo::nest
