// The two services of the dialog that adds a product: the product nested by
// itself (its flat preview, and the start of a fit count on a design with
// nothing on its boards), and how many more whole units of it drop into the
// room the design's current boards leave, the current placements held fixed.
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

// The number of whole units of the item (0 to MAX_MORE_FITS) that fit on the
// job's boards beside what is there, each piece of a unit tried on the boards
// in board order and the first board with room taking it; the count ends at
// the first unit that does not fit whole. 0 for an item that builds no
// pieces and for a job without boards. Fails with the item's, the shapes' or
// the board search's failure (Cancelled among them), or "no shape {i} to
// place" (kind 0) for a placement naming no piece of the job.
Result<std::uint32_t, nest::NestError> count_more_fits(const JobNest& job, const mark_base::Settings& settings,
                                                       const design::JobItem& item);

// The search settings of the job's boards: width, length, the part spacing
// S, the edge clearance max(E, S / 2) (E alone when S / 2 is not a number; E
// the cut width plus the edge stock), and S again for holes and arrays.
nest::SearchSettings fit_search_settings(const SheetLayout& sheet);

// The whole units that fit into the boards, at most MAX_MORE_FITS, each
// unit's pieces committed to the boards that take them (a unit that does not
// fit whole leaves the pieces placed before its misfit: the count ends there).
// `unit_shapes[i]` is searched as shape i.
Result<std::uint32_t, nest::NestError> fit_units(std::vector<nest::OpenBoard>& boards,
                                                 const std::vector<nest::NestPart>& unit_shapes,
                                                 const nest::SearchSettings& search);

// What a board holds for the search: the plan's keep-outs, then each
// placement's piece shape turned and moved to its place, in placement order.
// `shapes` is indexed by piece.
Result<nest::OpenBoard, nest::NestError> board_occupancy(const nest::NestBoard& board, const SheetLayout& sheet,
                                                         const std::vector<nest::NestPart>& shapes);

}  // namespace kolvo::job
