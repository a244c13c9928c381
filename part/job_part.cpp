/*
 * Expands cut list entries into one JobPart per piece. Both public functions differ only in where
 * the shared geometry comes from; append_copies does the labelling and numbering for both.
 */
#include "part/job_part.h"

#include <string>
#include <utility>

#include "part/piece_name.h"

namespace kolvo::part {

namespace {

void append_copies(std::vector<JobPart>& out, const std::shared_ptr<const PartGeometry>& shared,
                   std::uint32_t quantity, const JobItemContext& context, CopyCounters& counters) {
  for (std::uint32_t copy = 0; copy < quantity; ++copy) {
    // Looked up by name, not by entry: "side" with quantity 2 and later "side" with quantity 1 are
    // numbered 0, 1, then 2.
    auto slot = counters.find(shared->name);
    if (slot == counters.end()) slot = counters.emplace(shared->name, 0).first;
    const std::uint64_t n = slot->second;
    slot->second = n + 1;
    out.push_back(JobPart{context.item, format_piece_name(context.item_number, shared->name, n), shared,
                          context.item_handle});
  }
}

}  // namespace

void expand_part_copies(std::vector<JobPart>& out, std::span<const CutListEntry> parts,
                        const JobItemContext& context, CopyCounters& counters) {
  for (const CutListEntry& part : parts) {
    if (part.quantity == 0) continue;
    // Cloned once per entry, outside the copy loop, so later changes to the input don't reach the
    // job parts.
    append_copies(out, std::make_shared<const PartGeometry>(part.geometry.clone()), part.quantity, context, counters);
  }
}

void expand_shared_part_copies(std::vector<JobPart>& out, std::span<const SharedCutListEntry> parts,
                               const JobItemContext& context, CopyCounters& counters) {
  for (const SharedCutListEntry& part : parts) {
    // Any other entry must hold a geometry, since append_copies dereferences it.
    if (part.quantity == 0) continue;
    append_copies(out, part.geometry, part.quantity, context, counters);
  }
}

}  // namespace kolvo::part
