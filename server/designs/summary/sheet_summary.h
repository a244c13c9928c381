// The sheet summary: how a design nests, in a handful of counts a client reads
// without fetching geometry. One stock's summary comes from its part list and
// its nested job; the design's merges the stocks' last good results in stock
// order, numbering boards through all stocks. Recomputed for every
// "design-updated" frame: board use offsets each piece's outline and holes,
// once per cut, turn and gap (the areas do not depend on where a piece
// stands), and places the pieces to see which holes hold another.
#pragma once

#include <optional>

#include "api_model/events.h"
#include "base/result.h"
#include "job/job_nest_records.h"
#include "definition/ordered_map.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Parts (entries), pieces (quantities summed), unplaced and fits from the
// nested job, the 1-based boards holding a piece with back-face marks, and
// per board the share of the sheet its pieces use: each placed piece's outline
// grown by half the nesting gap, less each of its holes, shrunk by half the gap
// when the hole holds no other piece and at full size when it does; a board
// measured lately is read back (see clear_board_use_memo), the others are
// measured apart through parallel_map, on the program's one worker budget.
// Counts saturate at 2^31 - 1. Fails with the failure of placing a
// board's pieces or of an offset (the first board's in board order).
Result<api_model::SheetSummary> stock_sizing_summary(const PartList& parts, const job::JobNest& nest);

// The nested job's share of that summary: unplaced, fits, the back boards and
// the board use, with parts and pieces left at zero. The costly share (board
// use offsets every placed piece), so it is measured once per landed nest
// and kept beside it in the slot.
Result<api_model::SheetSummary> nest_sheet_summary(const job::JobNest& nest);

// Empties the memories nest_sheet_summary keeps: of measured boards (a board
// whose sheet, gap, corners, turns and part outlines and holes are those of
// one measured lately is not measured again) and of measured cuts (a piece
// whose outline, holes, turns and gap are those of one measured lately is not
// offset again). For tests that measure afresh.
void clear_board_use_memo();

// A part list's share: its entries and its pieces, saturating as above.
struct PartCounts {
  std::int32_t parts = 0;
  std::int32_t pieces = 0;
};
PartCounts part_counts(const PartList& parts);

// The nest's share completed with the part list's counts: equal to
// stock_sizing_summary of that list and nest.
api_model::SheetSummary with_part_counts(api_model::SheetSummary nested, PartCounts counts);

// The stocks' summaries of the slots that hold a last good result, merged in
// slot order (a stock whose summary fails is left out); none when no stock
// gives one. A slot's kept measure of its last good result is read, not
// measured again.
std::optional<api_model::SheetSummary> design_sheet_summary(const definition::OrderedMap<NestSlot>& slots);

}  // namespace kolvo::server
