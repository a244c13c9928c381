/*
 * Builds a one-piece item from a set of values and checks it against the job's stock. Refusal,
 * cancellation and exceptions thrown by the check all come back as text, so a caller needs to test
 * for one kind of failure only.
 */
#include "design/repair/trial_build.h"

#include <exception>

#include "base/cancellation.h"
#include "design/item_check.h"

namespace kolvo::design::repair {

mark_base::Settings settings_of_values(const document::ParamSet& values) {
  mark_base::Settings::Map map;
  for (const auto& [key, value] : values) map.insert_or_assign(key, value);
  return mark_base::Settings(std::move(map));
}

std::optional<std::string> trial_build(const TrialContext& context, const document::ParamSet& values) {
  // A cancelled trial looks like a refusal to its callers, so a running search finds no value that
  // builds.
  if (current_token_cancelled()) return std::string(kCancelledText);
  Result<JobItem> item = JobItem::create(context.product, settings_of_values(values), 1);
  if (!item) return item.error().message;
  // A defect in a product's own code must not end the open: it refuses the
  // item like any reported failure.
  try {
    Status checked = check_item(*item, context.stock, context.decal_reads);
    // Empty means accepted: a caller that tests the result for truth tests for failure.
    if (checked) return std::nullopt;
    return checked.error().message;
  } catch (const std::exception& thrown) {
    return "the product failed while checking the item: " + std::string(thrown.what());
  } catch (...) {
    return std::string("the product failed while checking the item: an exception of unknown type");
  }
}

Result<JobItem> new_design_item(std::shared_ptr<const product::Product> product, std::uint32_t quantity,
                                const document::ParamSet& values) {
  return JobItem::create(std::move(product), settings_of_values(values), quantity);
}

}  // namespace kolvo::design::repair
