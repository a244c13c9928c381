// The steps of the item check that work on an item's values once its product
// is found: the values brought up to date with the product and repaired entry
// by entry, the trial build with the repairs that make it build, and the
// decals and mounts tried on the parts the values make.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "document/design_document.h"
#include "design/repair/item_repair.h"
#include "design/repair/trial_build.h"
#include "product/product.h"

namespace kolvo::design::repair {

// Brings the working values (a copy of the saved item's) up to date with the
// product and repairs them entry by entry, retaining every original changed.
void migrate_item_values(ItemRepairContext& context, const product::Product& product, const document::CutListItem& saved,
                         document::ParamSet& values);

// The values under which the product builds the item (the working values, or
// what a repair by trial build gives), every changed original retained; none
// when nothing builds, after the finding that keeps the item aside.
std::optional<document::ParamSet> values_that_build(ItemRepairContext& context, const TrialContext& trial,
                                          const document::ParamSet& values);

// The decals and mounts that can be made and those set aside on the item,
// each list in saved order.
struct ItemMarks {
  std::vector<document::Decal> decals;
  std::vector<document::Decal> kept_decals;
  std::vector<std::size_t> kept_decal_places;  // each one's place among the saved decals
  std::vector<document::Mount> mounts;
  std::vector<document::Mount> kept_mounts;
};

// Tries the saved decals and mounts on the item the values build and gives
// back to the values what passed decals read; takes off what only a decal set
// aside read. None when the item cannot be made (it is then kept aside).
std::optional<ItemMarks> check_decals_and_mounts(ItemRepairContext& context, const TrialContext& trial,
                                                 const document::CutListItem& saved, std::uint32_t quantity, document::ParamSet& values);

}  // namespace kolvo::design::repair
