// The sheet summary: how a design nests, in a handful of counts a client reads
// without fetching geometry. One stock's summary comes from its part list and
// its nested job; the design's merges the stocks' last good results in stock
// order, numbering boards through all stocks. Recomputed for every
// "design-updated" frame: board use offsets one polygon per placed piece and
// one per hole.
#pragma once

#include <optional>

#include "api_model/events.h"
#include "base/result.h"
#include "job/job_nest_records.h"
#include "product/definition/ordered_map.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Parts (entries), pieces (quantities summed), unplaced and fits from the
// nested job, the 1-based boards holding a piece with back-face marks, and
// per board the share of the sheet its pieces use: each placed piece's outline
// grown by half the nesting gap, less each of its holes, shrunk by half the gap
// when the hole holds no other piece and at full size when it does; boards
// are measured apart through parallel_map, on the program's one worker
// budget. Counts saturate at 2^31 - 1. Fails with the failure of placing a
// board's pieces or of an offset (the first board's in board order).
Result<api_model::SheetSummary> stock_sizing_summary(const PartList& parts, const job::JobNest& nest);

// The stocks' summaries of the slots that hold a last good result, merged in
// slot order (a stock whose summary fails is left out); none when no stock
// gives one.
std::optional<api_model::SheetSummary> design_sheet_summary(const product::OrderedMap<NestSlot>& slots);

}  // namespace kolvo::server
