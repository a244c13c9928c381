// Progress of a nest, reported from the thread running it: its starter installs
// a report function and total in the thread's context; the passes add what
// they have done and call report_nest_progress, which forwards the count and
// notices a cancelled token. Without a report function nothing is reported and
// the reports never cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"
#include "nest/nest_error.h"

namespace kolvo::nest {

using ProgressFunction = std::function<void(std::uint64_t done, std::uint64_t total)>;

// One per thread, made empty on the thread's first use and released with it.
struct NestProgressContext {
  std::shared_ptr<const ProgressFunction> report_function;  // none: nothing is reported
  std::uint64_t total = 0;          // no report exceeds it
  std::uint64_t done = 0;           // the passes' running count
  std::uint64_t last_reported = 0;  // the last value handed to the function
  double scale = 1.0;               // steps a counted part adds: the share of the pass running
  double carried = 0;               // a step's fraction counted but not yet added to `done`
  std::uint64_t passes = 0;         // nest passes started on the thread
};

NestProgressContext progress_context();
// Replaces the calling thread's context and returns the one it held.
NestProgressContext exchange_progress_context(NestProgressContext context);
// Adds to the calling thread's running count and returns the new count.
std::uint64_t add_progress_done(std::uint64_t amount);
// Adds `parts` placed parts at the current scale (whole steps to the running
// count, the fraction carried to the next call) and returns the new count.
std::uint64_t add_progress_parts(std::uint64_t parts);
// Counts one more pass started on the calling thread.
void count_nest_pass();

// Reports min(max(value, last reported), total) when that is above the last
// report: Cancelled instead when the thread's token is cancelled (the function
// is not called and the last report is kept). A report that is not due
// succeeds without looking at the token.
Result<void, NestError> report_nest_progress(std::uint64_t value);

// Installs a context (function, total, nothing done) for the life of the
// object and puts the previous one back when it ends, on success and failure.
class ScopedNestProgress {
 public:
  ScopedNestProgress(ProgressFunction function, std::uint64_t total);
  ~ScopedNestProgress();
  ScopedNestProgress(const ScopedNestProgress&) = delete;
  ScopedNestProgress& operator=(const ScopedNestProgress&) = delete;

 private:
  NestProgressContext saved_;
};

// A stretch of a search (one pass or several) adding `steps` in all while its
// passes count `parts` parts, each adding steps / parts. At its end, early or
// not, the count is topped up to the stretch's end and the outer scale put
// back, so a search's n steps spread over all its passes, not the first.
// Without a report function on the thread it changes nothing.
class ScopedProgressShare {
 public:
  ScopedProgressShare(double steps, std::uint64_t parts);
  ~ScopedProgressShare();
  ScopedProgressShare(const ScopedProgressShare&) = delete;
  ScopedProgressShare& operator=(const ScopedProgressShare&) = delete;

 private:
  bool active_ = false;  // the thread's context had a report function
  std::uint64_t end_ = 0;
  double saved_scale_ = 1.0;
  double saved_carried_ = 0;
};

}  // namespace kolvo::nest
