// A stackable bin's joints: bottom into both sides, back into sides and
// bottom, retainer into the fronts, and any clip pair and jig cross bars
// straddling the right side. Each part's drawing, mm.
#pragma once

#include <array>
#include <string>

#include "base/result.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/stackable_bin_layout.h"

namespace kolvo::product {

// The edge run backwards as the tab edge, the slot line at the bottom's
// mid-plane over its length. Fails with "no bottom edge {}" past four, or the
// mate check's sentence.
Result<part::TabSlotMate> bin_side_mate(const std::array<TabRow, 4>& edges, const StackableBinLayout& layout,
                                  const std::string& side, std::size_t edge);

// In assembly order.
Result<Mates> stackable_bin_mates(const StackableBinLayout& layout);

}  // namespace kolvo::product
