// The nest's process-wide caches, emptied together (clear_nest_caches, declared
// in the public header) for tests and benchmarks that need a cold start.
#pragma once

#include <cstddef>
#include <optional>

#include "nest/nest_engine.h"

namespace kolvo::nest {

// The prepared and area-free shapes a nest leaves for the next (a design's
// parts in every orientation; a vented panel's hold its hundreds of hole
// rings) are kept while together they hold at most kKeptShapeBytes, so that
// an edit's re-nest copies them. Past that, at a nest's end, the shapes no
// search asked for since the nest before ended go (another spacing's, an
// edited part's old ones), and where those left still hold more, all: what
// the stores hold would otherwise grow with the design and stay for as long
// as it is open, beside an export's own work. What goes is freed beside the
// nest (free_beside.h), not in the way of its answer.
inline constexpr std::size_t kKeptShapeBytes = std::size_t{32} << 20;
void settle_kept_shapes();
// What the two stores hold (part_shape_bytes of each shape).
std::size_t kept_shape_bytes();
// Tests: the bound settle_kept_shapes keeps to (none: kKeptShapeBytes).
// Returns the one it replaced.
std::optional<std::size_t> set_kept_shape_bytes_bound(std::optional<std::size_t> bytes);

}  // namespace kolvo::nest
