// One enabled cut-list item built into the parts the job cuts and the pieces
// the layout places: all copies alike, or, with a numeric serial number and
// more than one copy, one build per copy so each engraves its own serial.
// Each build adds to the product's parts the item's decals (template fields
// filled), its mounts and the back faces the board allows.
#pragma once

#include <cstddef>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "job/built_job.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"

namespace kolvo::job {

// The product's pieces with their tab marks, decals drawn, mounts cut (T
// default 5, TOOL 3.175) and sheet sides applied. The item's own faults (an
// unknown part, a mount too near an edge) are input failures; the product's
// and the geometry's are message failures.
Result<std::vector<part::CutListEntry>, nest::NestError> item_part_geometries(const design::JobItem& item,
                                                                                 const mark_base::Settings& settings);

// Appends the item's pieces (scope "item-{place} product-{id}", labels
// "{place}/{part}#{copy}" counted per part name over all of the item's builds)
// and one part list per build, its geometries shared with its pieces. Per-copy
// builds take serials n, n + 1, ...: the first as written (trimmed), the rest
// in plain decimal. Fails (input) with "factor must be >= 1, got 0" for a
// quantity of 0, "number too large to fit in target type" when a part's
// quantity times the item's passes 2^32 - 1, a sentence when the serials would
// run past the 64-bit limit or the job past MAX_JOB_PIECES (checked before the
// builds or pieces grow); with a build's failure otherwise. Pieces of copies
// built before a failure stay appended.
Result<void, nest::NestError> build_item_parts(std::vector<part::JobPart>& pieces,
                                               std::vector<std::vector<part::SharedCutListEntry>>& part_lists,
                                               const design::JobItem& item, const mark_base::Settings& order_settings,
                                               std::size_t place);

// "the job would cut {count} pieces, more than the 100000 one job can cut; lower the item quantities"
// ("at least {count}" when only a bound is known).
nest::NestError too_many_pieces(std::uint64_t count, bool at_least);

}  // namespace kolvo::job
