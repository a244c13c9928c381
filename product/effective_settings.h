// The settings a product operation works with: the product's identity defaults
// (as texts) with every key of the caller's settings written over them.
#pragma once

#include "mark_base/settings.h"
#include "definition/definition.h"

namespace kolvo::product {

// Shares the caller's read-key record, so keys read through the result are
// noted for the caller. Without identity defaults: a copy of `settings`.
mark_base::Settings settings_with_identity_defaults(const definition::Definition& definition, const mark_base::Settings& settings);

}  // namespace kolvo::product
