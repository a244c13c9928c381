// The add-product dialog's services: the product nested by itself (its flat
// preview, and a fit count's start on empty boards), and how many more whole
// units drop into the room the current boards leave, their placements held.
// Neither changes the design. Millimetres, board frame.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_engine.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// The fit count stops here.
inline constexpr std::uint32_t MAX_MORE_FITS = 500;

// The job of the one item under the stock's settings, nested automatically
// with no progress and no previous result; the item's or the nest's failure
// unchanged. Runs under the calling thread's cancellation token.
Result<JobNest, nest::NestError> preview_nest(const mark_base::Settings& settings, const design::JobItem& item);

// Whole units of the item (0 to MAX_MORE_FITS) that fit beside what is on the
// job's boards (searched as the job's nest searches them, sheet_search_settings),
// each piece taken by the first board with room; the count ends
// at the first unit not fitting whole. 0 for an item without pieces or a job
// without boards. Fails with the item's, the shapes' or the search's failure
// (Cancelled among them), or "no shape {i} to place" (kind 0) for a placement
// naming no piece of the job.
Result<std::uint32_t, nest::NestError> count_more_fits(const JobNest& job, const mark_base::Settings& settings,
                                                       const design::JobItem& item);

// As count_more_fits, each unit's pieces committed to the boards taking them
// (a unit not fitting whole leaves those placed before its misfit).
// `unit_shapes[i]` is searched as shape i.
Result<std::uint32_t, nest::NestError> fit_units(std::vector<nest::OpenBoard>& boards,
                                                 const std::vector<nest::NestPart>& unit_shapes,
                                                 const nest::SearchSettings& search);

// The plan's keep-outs, then each placement's shape turned and moved to its
// place, in placement order. `shapes` is indexed by piece.
Result<nest::OpenBoard, nest::NestError> board_occupancy(const nest::NestBoard& board, const SheetLayout& sheet,
                                                         const std::vector<nest::NestPart>& shapes);

}  // namespace kolvo::job
