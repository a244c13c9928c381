// The automatic nest of a built job: its pieces' orders, the sheet set-up,
// the board plan and the job's warnings, then the job nest run, which reuses
// the previous layout while nothing it depends on changed.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "job/built_job.h"
#include "job/job_nest_records.h"
#include "job/stored_nest.h"
#include "nest/nest_error.h"

namespace kolvo::job {

// The most pieces one automatic nest places. Its memory grows with the pieces
// times the boards they fill (each open board keeps search caches and the
// shapes it refused): about 0.2 MB a piece for the shipped products, so this
// many stays within a few hundred megabytes. A job past it is refused before
// any board is planned (it can still be laid out by hand or split).
inline constexpr std::size_t MAX_NEST_PIECES = 2000;

// "the {count} pieces cut from {stock} are more than the 2000 one automatic nest places; split the items across stocks or lower their quantities"
// (an input failure), "of this stock" for a stock without a name.
nest::NestError too_many_to_nest(std::size_t count, std::string_view stock);

// The first failure unchanged: too_many_to_nest past MAX_NEST_PIECES, the
// board plan's (no nest run, nothing reported), an item's warnings', or the
// nest run's (Cancelled among them). `previous` is the stock's last result or
// null; `progress` may be null; `stored`, the layout the design file kept for
// the stock, is taken where the previous result's key does not hold and it
// does.
// Runs on the calling thread under its token.
Result<JobNest, nest::NestError> nest_job(const BuiltJob& job, std::shared_ptr<ProgressSink> progress,
                                          const JobNest* previous, const StoredNest* stored = nullptr);

}  // namespace kolvo::job
