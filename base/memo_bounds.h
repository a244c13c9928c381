// The entry bound of every store that an open or an export walks once per
// item in each of its steps (an item's build, its readouts and warnings, the
// cut use of its pieces, its codes' outlines).
//
// Each step asks in item order, so a least-recently-used store of fewer
// entries than the design's items keeps none of them to the next step: with
// 512 entries a design of 2,000 tags built each tag six times, and its open
// took twice its processor time. A store holds the entries of designs to the
// largest the project measures (ten thousand items, some items keeping two
// entries); what keeps its memory bounded is its bytes bound, which each
// store sets for what it holds.
#pragma once

#include <cstddef>

namespace kolvo {

inline constexpr std::size_t kItemMemoEntries = 16384;

}  // namespace kolvo
