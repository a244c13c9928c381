// Every board of a nested router job made into a machining panel, for the job
// export, the job setup's router check and the design's warnings. Runs on the
// calling thread, starting none, and reads its cancellation token before each
// placement.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/panels/tabbed_panel.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"

namespace kolvo::exporting {

// The TOOL diameters taken: the reach probes, clearance walks and offsets all
// scale with it.
inline constexpr double kLeastCutter = 0.5;
inline constexpr double kGreatestCutter = 12.7;

// In board order, for cutter diameter d (mm). Fails, with no panel, with kind 0
// for a d not from 0.5 to 12.7 (before any board) or a placement naming no
// piece ("no part {index}"); with `Cancelled` when the token is set before a
// placement; with kind 1 for a board side not above 0 (the rectangle's
// sentence) or a failing offset, clip or relief; or with a piece's own failure
// to be placed.
Result<std::vector<TabbedPanel>, nest::NestError> build_tabbed_panels(const job::JobNest& job, double d);

}  // namespace kolvo::exporting
