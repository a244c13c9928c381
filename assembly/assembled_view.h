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

// Installs build_assembly_model for the products' assembled item, its
// decorated form and its linked copies. Call at start-up (program and tests),
// before products are asked on other threads; safe to repeat.
void install_assembly_services();

// The model's built copies mirrored in x, then turned so the product's front
// (if any) faces +x. None when the product has no fold for these settings;
// the product's and the model's failures unchanged.
Result<std::optional<std::vector<part::PlacedPart>>> assembly_model_for_view(const product::Product& product,
                                                                                const mark_base::Settings& settings);

// Mm: FIT_LOOSE (0.2 when missing or a text; a value not above 0, or NaN,
// gives 0), or the tight fit when that is larger and JOINT_FIT is "tight".
// Never negative.
double assembly_fit_clearance(const mark_base::Settings& settings);

}  // namespace kolvo::assembly
