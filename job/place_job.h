// The manual layout of a built job: the user's stored poses laid onto
// numbered boards as they are, with the same board plan, order borders, board
// marks and warnings the automatic nest gives, so that every view and export
// treats both alike. Nothing is moved: a pose off its board or on another
// piece stays where it is (the layout check judges it). Millimetres, board
// frame with the datum corner at the bottom left.
#pragma once

#include <span>

#include "base/result.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "job/piece_pose.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// The nested job of the poses. A pose naming no piece of the job (ids compare
// as bytes; of pieces sharing an id the last wins), or a board at or past
// MAX_JOB_BOARDS, places nothing and counts toward no board; there are as many
// boards as the largest board named plus one, at least one (exactly one for a
// job without pieces). Boards of two or more orders get a border round each
// order that keeps its parts together (clipped to the board where it reaches
// past it) and the warnings of borders that cross or hold another order's
// parts. The result's key carries a copy of the poses.
//
// Reads no progress and no previous result; the board marks read the calling
// thread's cancellation token (a cancelled rebuild ends Cancelled). Fails with
// the first failure of the board plan, the job's warnings, the piece shapes,
// an order border ("an order has no outline to border" when clipping leaves
// nothing), the overlap tests or the marks; nothing partial is returned.
Result<JobNest, nest::NestError> place_job(const BuiltJob& job, std::span<const ManualPlacement> placements);

}  // namespace kolvo::job
