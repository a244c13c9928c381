#include "product/part/job_part.h"

#include <string>
#include <utility>

namespace kolvo::product {

void expand_part_copies(std::vector<JobPart>& out, std::span<const CutListEntry> parts,
                        const JobItemContext& context, CopyCounters& counters) {
  for (const CutListEntry& part : parts) {
    if (part.quantity == 0) continue;
    auto shared = std::make_shared<const PartGeometry>(part.geometry.clone());
    const std::string item_number = std::to_string(context.item_number);
    for (std::uint32_t copy = 0; copy < part.quantity; ++copy) {
      auto slot = counters.find(part.geometry.name);
      if (slot == counters.end()) slot = counters.emplace(part.geometry.name, 0).first;
      const std::uint64_t n = slot->second;
      slot->second = n + 1;
      out.push_back(JobPart{context.item, item_number + "/" + part.geometry.name + "#" + std::to_string(n),
                            shared, context.item_handle});
    }
  }
}

}  // namespace kolvo::product
