// The services the product layer installs for the layers below at start-up:
// derived-value rows of builder kinds whose layouts live above the expression
// language. One installer, so a set installed later never drops another
// kind's rows.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// A row still missing stays empty, so its names fail with
// "{what} values are not available".
definition::DerivedServices product_derived_services();

// Installs product_derived_services() (replacing the whole set) and the marks'
// services. Call at program or test start, before scopes exist on other
// threads; safe to repeat.
void install_product_services();

}  // namespace kolvo::product
