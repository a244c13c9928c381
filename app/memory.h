// How the program's allocator gives memory back. Its work runs on many
// threads at once (the nests, the blocking pool, the window's lanes), and
// the C library's allocator gives each busy thread an arena of its own and
// keeps what is freed in them: over a long session of edits the process
// grew to three times its size after the first sheet while what it held
// stayed near the same. So the arenas are two a processor (not the library's
// eight), large blocks are mapped on their own (and unmapped when freed), an
// arena keeps a little free at its top for the next block rather than giving
// it back at each free, and what the arenas hold free is handed back to the
// system every few seconds.
#pragma once

#include <chrono>
#include <thread>

namespace kolvo::app {

// The arenas (two a processor this process may run on, at least four), the
// mapping threshold and the top's padding; before any thread starts. Nothing
// where the C library is not glibc.
void tune_allocator();

// While it lives, a thread that every `period` hands the allocator's free
// pages back to the system when it holds more than a few megabytes free.
// Joined when it goes.
class MemoryTrim {
 public:
  explicit MemoryTrim(std::chrono::milliseconds period = std::chrono::seconds(5));
  MemoryTrim(const MemoryTrim&) = delete;
  MemoryTrim& operator=(const MemoryTrim&) = delete;
  ~MemoryTrim() = default;  // the thread stops and is joined

 private:
  std::jthread thread_;
};

}  // namespace kolvo::app
