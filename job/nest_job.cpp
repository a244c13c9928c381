#include "job/nest_job.h"

#include <utility>
#include <vector>

#include "job/board_plan.h"
#include "job/job_nest.h"
#include "job/sheet_setup.h"

namespace kolvo::job {

Result<JobNest, nest::NestError> nest_job(const BuiltJob& job, std::shared_ptr<ProgressSink> progress,
                                          const JobNest* previous) {
  std::vector<PartOrder> orders = piece_labels(job.pieces, job.items);
  SheetSetup setup = sheet_setup(job.settings, orders);
  setup.counter_bound = job.design_pieces;
  auto plan = plan_board(job.settings, setup, job.pieces);
  if (!plan) return fail(nest::error_from_display(plan.error()));
  auto warnings = job_warnings(plan->pin_row_warnings, job.settings, job.items);
  if (!warnings) return fail(nest::error_from_display(warnings.error()));

  JobNestInput input;
  input.parts = job.pieces;
  input.part_orders = std::move(orders);
  input.label_text = setup.default_label;
  input.progress = std::move(progress);
  input.sheet_furniture = setup.furniture;
  return run_job_nest(input, *plan, previous, std::move(*warnings));
}

}  // namespace kolvo::job
