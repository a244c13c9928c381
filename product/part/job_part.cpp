/*
 * Expands a cut list into one JobPart per physical copy, numbering the copies by piece name.
 */
#include "product/part/job_part.h"

#include <string>
#include <utility>

#include "product/part/piece_name.h"

namespace kolvo::product {

void expand_part_copies(std::vector<JobPart>& out, std::span<const CutListEntry> parts,
                        const JobItemContext& context, CopyCounters& counters) {
  for (const CutListEntry& part : parts) {
    if (part.quantity == 0) continue;
    // Cloned once per entry and shared by its copies, so a quantity of 50 costs one geometry.
    auto shared = std::make_shared<const PartGeometry>(part.geometry.clone());
    for (std::uint32_t copy = 0; copy < part.quantity; ++copy) {
      // Counting goes on across entries and calls: entries of 2 and 3 copies under one name get 0
      // to 1 and 2 to 4.
      auto slot = counters.find(part.geometry.name);
      if (slot == counters.end()) slot = counters.emplace(part.geometry.name, 0).first;
      const std::uint64_t n = slot->second;
      slot->second = n + 1;
      out.push_back(JobPart{context.item, format_piece_name(context.item_number, part.geometry.name, n),
                            shared, context.item_handle});
    }
  }
}

}  // namespace kolvo::product
