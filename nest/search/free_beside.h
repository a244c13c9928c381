// Frees what a nest is done with on a thread beside it: a pass's boards (their
// many small blocks) or the shapes a settled store let go would otherwise hold
// up the nest's answer by milliseconds.
#pragma once

#include <memory>

namespace kolvo::nest {

// Drops `held` on a process thread, or here: on one processor (a thread beside
// would only take turns with the nest, which keeps to its one thread there),
// and when that thread is far behind or cannot start. The thread starts at a
// call when none runs and ends once it had nothing to free for a few tens of
// milliseconds, so none outlives the nests that used it; an ended one is
// joined at the next call or at the process's end, after freeing what is left.
void free_beside(std::shared_ptr<void> held);

}  // namespace kolvo::nest
