/*
 * Refuses an empty solid list before the private constructor runs; the name is taken as given and
 * escaped in to_step.
 */
#include "formats/step_model.h"

namespace kolvo::formats {

StepResult<StepModel> StepModel::create(std::string name, std::vector<Solid> solids) {
  if (solids.empty()) return fail(StepError::invalid_argument("a StepModel must contain at least one solid"));
  return StepModel(std::move(name), std::move(solids));
}

}  // namespace kolvo::formats
