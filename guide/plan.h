// The ordered assembly steps of one item for its guide: the sub-assemblies the
// product declares or, with none, an order found one copy at a time over the
// finished item's placement.
#pragma once

#include <optional>
#include <vector>

#include "assembly/model.h"
#include "assembly/sequence_builder.h"
#include "base/result.h"
#include "product/product.h"

namespace kolvo::guide {

struct GuideAssemblyPlan {
  std::vector<assembly::SequenceStep> steps;
  std::vector<assembly::PlacedJoint> contacts;    // the joints the sequence closes
};

// None when the product has no fold for these settings. Fails with
// "{id}: no assembled view" when the product declares no sub-assemblies and
// the finished item has no placement, or with the product's, the model's, the
// order search's or the sequence's sentence unchanged.
Result<std::optional<GuideAssemblyPlan>> guide_assembly_plan(const product::Product& product,
                                                             const product::Settings& settings);

}  // namespace kolvo::guide
