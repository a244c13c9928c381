// How an item goes together: fitting texts, the root part's frame, the placed
// parts of the assembled item (with or without decals), linked copies side by
// side and the frame a second copy stacks at. The assembly layer above installs
// the model builder at start-up (install_assembly_model_service); until then
// the assembled item, its decorated form and linked copies fail as not
// installed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "part/cut_list_entry.h"
#include "part/frames.h"
#include "part/placed_part.h"
#include "part/tab_slot_mate.h"
#include "product/product.h"

namespace kolvo::product {

class DefinedProduct;

// Folded from the pieces across the mates from the fold's root part.
using AssemblyModelService = std::function<Result<std::vector<part::PlacedPart>>(
    std::span<const part::CutListEntry> pieces, std::span<const part::TabSlotMate> mates, const part::FoldFrame& fold)>;

// Replaces the installed builder; an empty function uninstalls it. Call at
// start-up; calls already running keep the builder they started with.
void install_assembly_model_service(AssemblyModelService service);
bool assembly_model_service_installed();

// A hardware count rounded half up and saturated to 32 bits; NaN gives 0.
std::int32_t hardware_count(double count);

Result<FittingList> product_fitting(const DefinedProduct& product, const Settings& settings);
Result<std::optional<part::FoldFrame>> product_fold_frame(const DefinedProduct& product, const Settings& settings);
Result<std::optional<PlacedParts>> product_assembly(const DefinedProduct& product, const Settings& settings,
                                                    const std::vector<std::shared_ptr<const Decal>>& decals);
Result<std::optional<PlacedParts>> product_linked_assembly(const DefinedProduct& product, const Settings& settings);
Result<std::optional<part::Frame3>> product_stacking_frame(const DefinedProduct& product, const Settings& settings);

}  // namespace kolvo::product
