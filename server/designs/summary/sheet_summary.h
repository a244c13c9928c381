// The sheet summary: how a design nests, in counts a client reads without
// fetching geometry. A stock's summary comes from its part list and nested
// job; the design's merges the stocks' last good results in stock order,
// numbering boards through all stocks. Recomputed for every "design-updated".
#pragma once

#include <optional>

#include "api_model/events.h"
#include "base/result.h"
#include "job/job_nest_records.h"
#include "definition/ordered_map.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Parts (entries), pieces (quantities summed), unplaced and fits, the 1-based
// boards holding a piece with back-face marks, and per board the share of the
// sheet its pieces use: each placed outline grown by half the nesting gap,
// less each hole, shrunk by half the gap when the hole holds no other piece,
// at full size when it does. A board measured lately is read back (see
// clear_board_use_memo); others are measured apart through parallel_map, on
// the program's one worker budget. Counts saturate at 2^31 - 1. Fails with
// the failure of placing a board's pieces or of an offset (the first board's).
Result<api_model::SheetSummary> stock_sizing_summary(const PartList& parts, const job::JobNest& nest);

// Unplaced, fits, back boards and board use, parts and pieces left at zero.
// The costly share (board use offsets every placed piece), so it is measured
// once per landed nest and kept in the slot.
Result<api_model::SheetSummary> nest_sheet_summary(const job::JobNest& nest);

// Empties nest_sheet_summary's memories of measured boards (same sheet, gap,
// corners, turns, part outlines and holes as one measured lately: not
// measured again) and of measured cuts (same outline, holes, turns and gap:
// not offset again). For tests that measure afresh.
void clear_board_use_memo();

// Entries and pieces, saturating as above.
struct PartCounts {
  std::int32_t parts = 0;
  std::int32_t pieces = 0;
};
PartCounts part_counts(const PartList& parts);

// Equal to stock_sizing_summary of that list and nest.
api_model::SheetSummary with_part_counts(api_model::SheetSummary nested, PartCounts counts);

// Merged in slot order over slots holding a last good result (a stock whose
// summary fails is left out); none when no stock gives one. A slot's kept
// measure is read, not measured again.
std::optional<api_model::SheetSummary> design_sheet_summary(const definition::OrderedMap<NestSlot>& slots);

}  // namespace kolvo::server
