// The physical copies of a job's parts: before a job is nested every built part
// of every item becomes one `JobPart` per piece to cut, labelled with the item,
// the part and the copy. The board operations then name job parts by their
// index in the list made here.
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
// The job pipeline's own record of an item; declared (and completed) by the job
// layer. The part layer only passes a shared handle to it along.
struct JobItemRecord;
}  // namespace kolvo::job

namespace kolvo::part {

struct JobPart {
  std::string item;   // the item text, copied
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

  // Equal quantities and geometries equal in value (both null, or both set
  // and equal), wherever each is held.
  friend bool operator==(const SharedCutListEntry& a, const SharedCutListEntry& b) {
    if (a.quantity != b.quantity) return false;
    if (a.geometry == nullptr || b.geometry == nullptr) return a.geometry == b.geometry;
    return a.geometry == b.geometry || *a.geometry == *b.geometry;
  }
};

// The same, the copies of each entry pointing at the entry's own geometry
// instead of a deep copy of it: the labels, order and numbering are those of
// expand_part_copies.
void expand_shared_part_copies(std::vector<JobPart>& out, std::span<const SharedCutListEntry> parts,
                               const JobItemContext& context, CopyCounters& counters);

}  // namespace kolvo::part
