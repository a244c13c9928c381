/*
 * Counts how many whole units of an item still fit on boards already nested, and nests the item
 * alone for a preview. Both begin by assembling a job of that single item. For the count, each
 * board's occupancy is rebuilt from its keep-outs and placements, and units are then dropped in
 * piece by piece. That occupancy has to be complete before the first search, or new pieces could
 * land on existing ones.
 */
#include "job/fit_count.h"

#include <cmath>
#include <string>
#include <utility>

#include "job/assemble_job.h"
#include "job/board_fit.h"
#include "job/job_nest.h"
#include "job/nest_job.h"
#include "job/place_one_part.h"

namespace kolvo::job {

using nest::NestError;

namespace {

// A unit of one item, as the design would cut it: its own job.
Result<BuiltJob, NestError> unit_job(const mark_base::Settings& settings, const design::JobItem& item) {
  return assemble_job(settings, std::vector<design::JobItem>{item}, {}, nullptr);
}

}  // namespace

Result<JobNest, NestError> preview_nest(const mark_base::Settings& settings, const design::JobItem& item) {
  KOLVO_TRY(BuiltJob built, unit_job(settings, item));
  return nest_job(built, nullptr, nullptr);
}

Result<nest::OpenBoard, NestError> board_occupancy(const nest::NestBoard& board, const SheetLayout& sheet,
                                                   const std::vector<nest::NestPart>& shapes) {
  nest::OpenBoard work(sheet.keep_outs);
  std::vector<nest::PlacedShape> placed;
  placed.reserve(board.placements.size());
  for (const nest::Placement& p : board.placements) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= shapes.size())
      return fail(NestError::input("no shape " + std::to_string(p.part) + " to place"));
    nest::Placement turned = p;
    // Masking with 3 brings negative turn counts into 0 to 3 as well: 5 gives 1 and -1 gives 3.
    turned.turns = p.turns & 3;
    KOLVO_TRY(nest::PlacedShape shape, placed_shape_of(shapes[static_cast<std::size_t>(p.part)], turned));
    placed.push_back(std::move(shape));
  }
  work.commit(placed);
  return work;
}

Result<std::uint32_t, NestError> count_more_fits(const JobNest& job, const mark_base::Settings& settings,
                                                 const design::JobItem& item) {
  // The empty test follows these conversions, so a failing item or shape is reported even when the
  // job has no boards.
  KOLVO_TRY(BuiltJob unit, unit_job(settings, item));
  KOLVO_TRY(std::vector<nest::NestPart> job_shapes, to_nest_parts(job.parts));
  KOLVO_TRY(std::vector<nest::NestPart> unit_shapes, to_nest_parts(unit.pieces));
  if (unit_shapes.empty() || job.boards.empty()) return 0u;

  const nest::SearchSettings search = sheet_search_settings(job.sheet);
  std::vector<nest::OpenBoard> boards;
  boards.reserve(job.boards.size());
  for (const nest::NestBoard& board : job.boards) {
    KOLVO_TRY(nest::OpenBoard work, board_occupancy(board, job.sheet, job_shapes));
    boards.push_back(std::move(work));
  }

  // The count fills these local boards; the job's own placements are only read.
  return fit_units(boards, unit_shapes, search);
}

Result<std::uint32_t, NestError> fit_units(std::vector<nest::OpenBoard>& boards,
                                           const std::vector<nest::NestPart>& unit_shapes,
                                           const nest::SearchSettings& search) {
  // A unit that does not fit whole ends the count, so the pieces of it that
  // were committed never meet another search and need no undoing.
  if (unit_shapes.empty()) return 0u;
  // With no pieces every round would succeed and the count would run to the maximum, hence the
  // test above.
  for (std::uint32_t n = 0; n < MAX_MORE_FITS; ++n) {
    for (std::size_t i = 0; i < unit_shapes.size(); ++i) {
      bool taken = false;
      for (nest::OpenBoard& board : boards) {
        KOLVO_TRY(taken, board.place(unit_shapes[i], i, search));
        if (taken) break;
      }
      // n counts the units finished before this one: when the third unit fails, n is 2.
      if (!taken) return n;
    }
  }
  return MAX_MORE_FITS;
}

}  // namespace kolvo::job
