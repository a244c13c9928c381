#include "design/repair/item_steps.h"

namespace kolvo::design::repair {

// The values are taken as saved until their migration and entry-by-entry
// repair are built.
void migrate_item_values(ItemRepairContext&, const product::Product&, const CutListItem&, ParamSet&) {}

// One trial build; the repairs by trial build are not built yet, so a refused
// item is kept aside with the build's own reason.
std::optional<ParamSet> values_that_build(ItemRepairContext& context, const TrialContext& trial,
                                          const ParamSet& values) {
  std::optional<std::string> failure = trial_build(trial, values);
  if (!failure) return values;
  store::push_repair_issue(context.report, IssueKind::INVALID_ITEM, std::nullopt, trial.product->id(),
                           *failure + "; not valid even at its defaults on this stock; the item is kept aside");
  return std::nullopt;
}

// Decals and mounts pass unchecked until the item's parts can be assembled here.
std::optional<ItemMarks> check_decals_and_mounts(ItemRepairContext&, const TrialContext&, const CutListItem& saved,
                                                 std::uint32_t, ParamSet&) {
  return ItemMarks{saved.decals, {}, saved.mounts, {}};
}

}  // namespace kolvo::design::repair
