#include "nest/progress.h"

#include <algorithm>
#include <utility>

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

Result<void, NestError> report_nest_progress(std::uint64_t value) {
  NestProgressContext& context = thread_context();
  if (!context.report_function) return {};
  const std::uint64_t v = std::min(std::max(value, context.last_reported), context.total);
  if (v <= context.last_reported) return {};
  // A reference of our own: the function may replace the context while it runs.
  const std::shared_ptr<const ProgressFunction> function = context.report_function;
  const std::uint64_t total = context.total;
  if (current_token_cancelled()) return fail(NestError::cancelled());
  if (context.report_function) context.last_reported = v;
  (*function)(v, total);
  return {};
}

ScopedNestProgress::ScopedNestProgress(ProgressFunction function, std::uint64_t total)
    : saved_(exchange_progress_context(
          {std::make_shared<const ProgressFunction>(std::move(function)), total, 0, 0})) {}

ScopedNestProgress::~ScopedNestProgress() { exchange_progress_context(std::move(saved_)); }

}  // namespace kolvo::nest
