// The joints of a stackable bin: the bottom tabbed into both sides, the back
// into the sides and the bottom, the slanted retainer into the sides' fronts,
// and, when the bin has them, its clip pair and its jig's cross bars
// straddling the right side. Each part's own drawing, mm.
#pragma once

#include <array>
#include <string>

#include "base/result.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/stackable_bin_layout.h"

namespace kolvo::product {

// One edge of the bottom seated in a side: the edge run backwards as the tab
// edge, the side's slot line level at the bottom's mid-plane over the edge's
// length. "no bottom edge {}" past the four edges; the mate check's sentence.
Result<part::TabSlotMate> bin_side_mate(const std::array<TabRow, 4>& edges, const StackableBinLayout& layout,
                                  const std::string& side, std::size_t edge);

// The bin's mates in the order it is put together; never declines.
Result<Mates> stackable_bin_mates(const StackableBinLayout& layout);

}  // namespace kolvo::product
