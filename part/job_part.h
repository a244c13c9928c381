// The physical copies of a job's parts: before nesting, every built part of
// every item becomes one `JobPart` per piece to cut. The board operations name
// job parts by their index in the list made here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::job {
// Completed by the job layer; the part layer only passes a handle along.
struct JobItemRecord;
}  // namespace kolvo::job

namespace kolvo::part {

struct JobPart {
  std::string item;
  std::string label;  // "{item number}/{part name}#{copy}"
  // Shared by every copy of one input part; read-only once made.
  std::shared_ptr<const PartGeometry> geometry;
  std::shared_ptr<const job::JobItemRecord> item_handle;  // shared, never copied
};

// What every part of one item carries into its copies.
struct JobItemContext {
  std::string item;
  std::uint64_t item_number = 0;
  std::shared_ptr<const job::JobItemRecord> item_handle;
};

// Next copy number per part name (compared bytewise), owned by the caller and
// passed to every call of one job so that numbering runs on across items.
using CopyCounters = std::map<std::string, std::uint64_t, std::less<>>;

// Appends one JobPart per copy of each part, in input order. Copies of one
// entry share one deep copy of its geometry; entries never share, even when
// equal. The number after "#" counts copies of that part name across the job,
// from 0. An entry with quantity 0 appends nothing. Cannot fail.
void expand_part_copies(std::vector<JobPart>& out, std::span<const CutListEntry> parts,
                        const JobItemContext& context, CopyCounters& counters);

// A built part whose geometry is shared, read-only (a kept build's own).
struct SharedCutListEntry {
  std::shared_ptr<const PartGeometry> geometry;
  std::uint32_t quantity = 0;

  // Geometries compared by value, wherever each is held.
  friend bool operator==(const SharedCutListEntry& a, const SharedCutListEntry& b) {
    if (a.quantity != b.quantity) return false;
    if (a.geometry == nullptr || b.geometry == nullptr) return a.geometry == b.geometry;
    return a.geometry == b.geometry || *a.geometry == *b.geometry;
  }
};

// As expand_part_copies (labels, order, numbering), the copies pointing at the
// entry's own geometry instead of a deep copy.
void expand_shared_part_copies(std::vector<JobPart>& out, std::span<const SharedCutListEntry> parts,
                               const JobItemContext& context, CopyCounters& counters);

}  // namespace kolvo::part
