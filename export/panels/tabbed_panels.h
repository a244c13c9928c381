// Every board of a nested router job made into a machining panel: the pieces
// placed, the pieces nested in crowded windows and their waste islands, the
// holding stock and enclosed waste, every piece's holding tabs with its hold
// report (tabs of pieces in web windows carried onto their hosts' windows), the
// web to pocket and the waste nothing holds. The job export, the router check
// of the job setup and the design's warnings build them.
//
// Runs on the calling thread and starts no threads; the calling thread's
// cancellation token is read before each placement is placed.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/panels/tabbed_panel.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"

namespace kolvo::exporting {

// The cutter diameters the panel builder takes (those of the stock's TOOL
// setting): the reach probes, clearance walks and offsets all scale with it.
inline constexpr double kLeastCutter = 0.5;
inline constexpr double kGreatestCutter = 12.7;

// One panel per board of the job, in board order, for cutter diameter d (mm).
// Fails, discarding every panel, with a plain failure (kind 0) for a d that is
// not a number from 0.5 to 12.7, before any board, or for a placement naming
// no piece ("no part {index}"); with `Cancelled` when the thread's token is set
// as a placement is about to be placed; with a geometry failure (kind 1) for a
// board side not above 0 (the rectangle's sentence) or a failing offset, clip
// or relief; or with a piece's own failure to be placed.
Result<std::vector<TabbedPanel>, nest::NestError> build_tabbed_panels(const job::JobNest& job, double d);

}  // namespace kolvo::exporting
