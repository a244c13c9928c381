// The manual layout of a built job: the user's stored poses laid onto numbered
// boards as they are, with the board plan, order borders, marks and warnings
// of the automatic nest, so every view and export treats both alike. A pose
// off its board or on another piece stays (the layout check judges it).
// Millimetres, board frame, datum corner bottom left.
#pragma once

#include <span>

#include "base/result.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "job/piece_pose.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// A pose naming no piece (ids compare as bytes; of pieces sharing an id the
// last wins), or a board at or past MAX_JOB_BOARDS, places nothing and counts
// toward no board; boards number the largest named plus one, at least one.
// Boards of two or more orders get a border round each order keeping its parts
// together (clipped to the board) and warnings for borders that cross or hold
// another order's parts. The result's key carries a copy of the poses.
//
// The board marks read the calling thread's token (a cancelled rebuild ends
// Cancelled). Fails with the first failure of the board plan, the job's
// warnings, the piece shapes, an order border ("an order has no outline to border"
// when clipping leaves nothing), the overlap tests or the marks.
Result<JobNest, nest::NestError> place_job(const BuiltJob& job, std::span<const ManualPlacement> placements);

}  // namespace kolvo::job
