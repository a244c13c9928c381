// The automatic nest of a built job: its pieces' orders, the sheet set-up,
// the board plan and the job's warnings, then the job nest run, which reuses
// the previous layout while nothing it depends on changed.
#pragma once

#include <memory>

#include "base/result.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// The nested job, or the first failure unchanged: the board plan's (no nest
// is run and nothing reported), an item's warnings', or the nest run's
// (Cancelled among them). `job` and `previous` (the stock's last result, or
// null) are read only; progress goes to `progress` (null: none). Runs on the
// calling thread under its cancellation token.
Result<JobNest, nest::NestError> nest_job(const BuiltJob& job, std::shared_ptr<ProgressSink> progress,
                                          const JobNest* previous);

}  // namespace kolvo::job
