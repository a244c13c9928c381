// The assembled item as the guides show it, and the start-up hook through
// which the products reach the assembly model.
#pragma once

#include <optional>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "part/placed_part.h"
#include "product/product.h"

namespace kolvo::assembly {

// Installs the assembly model builder the products' assembled item, its
// decorated form and its linked copies use (the built copies of
// build_assembly_model). Called where the program and the tests start, before
// products are asked on other threads; safe to repeat.
void install_assembly_services();

// The built copies of the product's assembly model for the settings, turned to
// the product's front (mirrored in x, then turned so that the front faces +x)
// or, without a front, only mirrored in x. None when the product has no fold
// for these settings; every failure of the product or the model unchanged.
Result<std::optional<std::vector<part::PlacedPart>>> assembly_model_for_view(const product::Product& product,
                                                                                const mark_base::Settings& settings);

// The clearance of the item's joints, mm: FIT_LOOSE (0.2 when missing or a
// text; a value not above 0, or NaN, gives 0), or the tight fit when that is
// larger and JOINT_FIT is "tight". Never negative, never fails.
double assembly_fit_clearance(const mark_base::Settings& settings);

}  // namespace kolvo::assembly
