#include "job/nest_job.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "job/board_fit.h"
#include "job/board_plan.h"
#include "job/job_nest.h"
#include "job/sheet_setup.h"

namespace kolvo::job {

namespace {

using Warnings = Result<std::vector<std::string>>;

// The nest's progress held back until the items' warnings are known: passed
// on in order once they are, dropped if asking them failed, so that a job
// whose warnings fail reports nothing.
class GatedProgress final : public ProgressSink {
 public:
  explicit GatedProgress(std::shared_ptr<ProgressSink> sink) : sink_(std::move(sink)) {}

  void report(std::string_view stage, std::uint64_t done, std::uint64_t total) override {
    std::lock_guard lock(mutex_);
    if (gate_ == Gate::open) {
      if (sink_) sink_->report(stage, done, total);
    } else if (gate_ == Gate::waiting) {
      held_.push_back({std::string(stage), done, total});
    }
  }

  // Passes on what was held, then every later report as it comes.
  void open() {
    std::lock_guard lock(mutex_);
    if (gate_ != Gate::waiting) return;
    gate_ = Gate::open;
    if (sink_)
      for (const Held& report : held_) sink_->report(report.stage, report.done, report.total);
    held_.clear();
  }

  // Drops what was held and every later report.
  void close() {
    std::lock_guard lock(mutex_);
    gate_ = Gate::closed;
    held_.clear();
  }

 private:
  enum class Gate : std::uint8_t { waiting, open, closed };
  struct Held {
    std::string stage;
    std::uint64_t done;
    std::uint64_t total;
  };
  std::shared_ptr<ProgressSink> sink_;
  std::mutex mutex_;
  Gate gate_ = Gate::waiting;  // guarded by mutex_
  std::vector<Held> held_;     // guarded by mutex_
};

// The asked warnings as the nest takes them; a panic asking them fails the
// nest as one of its own would.
Result<std::vector<std::string>, nest::NestError> leading_warnings(std::optional<Warnings>& asked) {
  if (!asked) throw std::runtime_error("asking the items' warnings panicked");
  if (!*asked) return fail(nest::error_from_display(asked->error()));
  return std::move(**asked);
}

}  // namespace

nest::NestError too_many_to_nest(std::size_t count, std::string_view stock) {
  const std::string whose = stock.empty() ? "of this stock" : "cut from " + std::string(stock);
  return nest::NestError::input("the " + std::to_string(count) + " pieces " + whose + " are more than the " +
                                std::to_string(MAX_NEST_PIECES) +
                                " one automatic nest places; split the items across stocks or lower their quantities");
}

Result<JobNest, nest::NestError> nest_job(const BuiltJob& job, std::shared_ptr<ProgressSink> progress,
                                          const JobNest* previous, const StoredNest* stored) {
  if (job.pieces.size() > MAX_NEST_PIECES) return fail(too_many_to_nest(job.pieces.size(), job.stock_name));
  std::vector<PartOrder> orders = piece_labels(job.pieces, job.items);
  SheetSetup setup = sheet_setup(job.settings, orders);
  setup.counter_bound = job.design_pieces;
  auto plan = plan_board(job.settings, setup, job.pieces);
  if (!plan) return fail(nest::error_from_display(plan.error()));

  // The items' warnings may build an edited item's pieces again and are read
  // only as the nest's answer is put together, so they are asked one after
  // the other on a thread of their own beside the nest, outside the worker
  // budget: a worker they held as the nest starts would leave a pass the nest
  // runs beside its first to wait for it. Should they fail, the nest is
  // stopped and the failure is the answer.
  const auto gate = std::make_shared<GatedProgress>(std::move(progress));
  const CancelToken nest_token = CancelToken::child_of(current_cancel_token());
  SideTask<std::optional<Warnings>> asking(
      [&plan, &job, &gate, nest_token]() -> std::optional<Warnings> {
        Warnings asked = job_warnings(plan->pin_row_warnings, job.settings, job.items, 1);
        if (asked) {
          gate->open();
        } else {
          gate->close();
          nest_token.cancel();
        }
        return asked;
      },
      std::nullopt, SideWorker::own);

  JobNestInput input;
  input.parts = job.pieces;
  input.part_orders = std::move(orders);
  input.label_text = setup.default_label;
  input.progress = gate;
  input.sheet_furniture = setup.furniture;
  std::optional<std::optional<Warnings>> asked;  // set once the task's result is taken
  const auto take = [&]() -> std::optional<Warnings>& {
    if (!asked) {
      asked = asking.result();
      if (!*asked) {
        gate->close();
        nest_token.cancel();
      }
    }
    return *asked;
  };
  Result<JobNest, nest::NestError> nested = run_with_token(&nest_token, [&] {
    return run_job_nest_leading(input, *plan, previous, [&] { return leading_warnings(take()); }, stored);
  });
  // A failure of the warnings is the answer whatever the nest gave.
  std::optional<Warnings>& warnings = take();
  if (!warnings) throw std::runtime_error("asking the items' warnings panicked");
  if (!*warnings) return fail(nest::error_from_display(warnings->error()));
  if (!nested) return nested;
  // Each part the nest left off every board, where the items' own warnings
  // do not say it already.
  KOLVO_TRY(std::vector<std::string> not_cut, not_cut_warnings(*nested, job.items, job.settings));
  for (std::string& text : not_cut)
    if (std::find(nested->warnings.begin(), nested->warnings.end(), text) == nested->warnings.end())
      nested->warnings.push_back(std::move(text));
  return nested;
}

}  // namespace kolvo::job
