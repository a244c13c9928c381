// The nesting limit of every value tree a design holds: every reader building
// one from outside input refuses deeper nesting with a sentence, so whatever
// enters a design can be stored and read back.
#pragma once

#include <cstddef>

namespace kolvo::document {

// A root counts as depth 1; its children as 2, and so on.
inline constexpr std::size_t MAX_VALUE_TREE_DEPTH = 256;

}  // namespace kolvo::document
