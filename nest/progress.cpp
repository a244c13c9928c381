/*
 * Keeps a progress count for each thread and turns it into rising reports capped at the total.
 * Passes add parts, which the innermost ScopedProgressShare's scale turns into steps, and
 * report_nest_progress hands a value to the installed function. No lock is needed, as the context
 * is thread-local. Scoped objects must end in reverse order of their making, since each puts back
 * what it saved.
 */
#include "nest/progress.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numeric.h"

namespace kolvo::nest {
namespace {

NestProgressContext& thread_context() {
  thread_local NestProgressContext context;
  return context;
}

}  // namespace

NestProgressContext progress_context() { return thread_context(); }

NestProgressContext exchange_progress_context(NestProgressContext context) {
  return std::exchange(thread_context(), std::move(context));
}

std::uint64_t add_progress_done(std::uint64_t amount) { return thread_context().done += amount; }

std::uint64_t add_progress_parts(std::uint64_t parts) {
  NestProgressContext& context = thread_context();
  if (context.scale == 1.0) return context.done += parts;
  context.carried += static_cast<double>(parts) * context.scale;
  // At scale 0.4 and one part a call, `carried` runs 0.4, 0.8, 1.2: the third call adds one step
  // and keeps 0.2.
  const double whole = std::floor(context.carried);
  context.carried -= whole;
  return context.done += saturating_cast<std::uint64_t>(whole);
}

void count_nest_pass() { ++thread_context().passes; }

ScopedProgressShare::ScopedProgressShare(double steps, std::uint64_t parts) {
  NestProgressContext& context = thread_context();
  // Without a sink nothing is counted, so a nest run without one leaves the
  // thread's count as it found it.
  if (!context.report_function) return;
  active_ = true;
  // The outer fraction counts too: 0.5 carried and 2.7 steps put the end 3 steps on and save 0.2.
  const double whole = std::floor(context.carried + (steps > 0 ? steps : 0.0));
  end_ = context.done + saturating_cast<std::uint64_t>(whole);
  saved_scale_ = context.scale;
  saved_carried_ = context.carried + (steps > 0 ? steps : 0.0) - whole;
  // Zero parts would divide by zero; at scale 0 the destructor alone adds the steps.
  context.scale = parts == 0 || !(steps > 0) ? 0.0 : steps / static_cast<double>(parts);
  context.carried = 0;
}

ScopedProgressShare::~ScopedProgressShare() {
  if (!active_) return;
  NestProgressContext& context = thread_context();
  // A count already past the end stays, so `done` never falls here.
  context.done = std::max(context.done, end_);
  context.scale = saved_scale_;
  context.carried = saved_carried_;
}

Result<void, NestError> report_nest_progress(std::uint64_t value) {
  NestProgressContext& context = thread_context();
  if (!context.report_function) return {};
  const std::uint64_t v = std::min(std::max(value, context.last_reported), context.total);
  if (v <= context.last_reported) return {};
  // A reference of our own: the function may replace the context while it runs.
  const std::shared_ptr<const ProgressFunction> function = context.report_function;
  const std::uint64_t total = context.total;
  if (current_token_cancelled()) return fail(NestError::cancelled());
  // Set before the call, so a nested report of v or less returns at once.
  if (context.report_function) context.last_reported = v;
  (*function)(v, total);
  return {};
}

ScopedNestProgress::ScopedNestProgress(ProgressFunction function, std::uint64_t total)
    : saved_(exchange_progress_context(
          {std::make_shared<const ProgressFunction>(std::move(function)), total, 0, 0})) {}

ScopedNestProgress::~ScopedNestProgress() { exchange_progress_context(std::move(saved_)); }

}  // namespace kolvo::nest
