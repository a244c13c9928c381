#include "app/memory.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/parallel_map.h"

namespace kolvo::app {

namespace {

// Eight arenas a core would be the C library's own choice, and hold far more
// free memory. Two a processor the program may run on, and at least four (the
// nest's threads, the blocking pool): the budget's workers are one a
// processor, and as many threads again run beside them (the callers working
// with their workers, the nest's and the blocking pool's threads, the
// server's), so threads running at once seldom share an arena. Threads
// sharing one wait on its lock: an open of a thousand texts on fifteen
// processors cost four times its processor time on one, and with one arena a
// processor an open of 2,000 tags on six processors still cost a tenth more
// than with two, for 6 to 19 MB less at an export's peak.
constexpr unsigned kFewestArenas = 4;
constexpr unsigned kArenasAProcessor = 2;
// Blocks of a megabyte or more (sheet texts, meshes, images) are mapped
// alone, never left behind in an arena.
constexpr int kMappedFrom = 1 << 20;
// Free memory the arenas may hold before a trim gives it back.
constexpr std::size_t kKeptFree = std::size_t{16} << 20;
// Free memory an arena keeps at its top when a free could give it back. With
// none kept, the blocks under a megabyte a loop allocates and frees in turn
// (a picture's bands, a mesh's build) were given back at each free and their
// pages faulted in again at the next: an export of 100 desk signs took 5
// million page faults, and 2.4 million and a tenth less processor time with
// two megabytes kept. The trim still gives it back.
constexpr int kTopPad = 2 << 20;

void trim_if_holding_free() {
#if defined(__GLIBC__)
  if (mallinfo2().fordblks > kKeptFree) (void)malloc_trim(0);
#endif
}

}  // namespace

void tune_allocator() {
#if defined(__GLIBC__)
  (void)mallopt(M_ARENA_MAX, static_cast<int>(std::min(std::max(kFewestArenas, kArenasAProcessor * processor_count()), 1024u)));
  (void)mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  (void)mallopt(M_TOP_PAD, kTopPad);
#endif
}

MemoryTrim::MemoryTrim(std::chrono::milliseconds period)
    : thread_([period](std::stop_token stop) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock held(lock);
        while (!stop.stop_requested()) {
          // Wakes at the period's end, or at once when the stop is asked for.
          (void)wake.wait_for(held, stop, period, [] { return false; });
          if (!stop.stop_requested()) trim_if_holding_free();
        }
      }) {}

}  // namespace kolvo::app
