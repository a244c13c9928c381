// The services the product layer fills in for the layers below it at start-up:
// the derived-value rows of the builder kinds whose layouts live above the
// expression language. One installer, so that every kind adds its rows here
// and a set installed later never drops another kind's rows.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Every derived-value row the product layer has: the kind handlers by kind
// name and the named services. A row still missing stays empty, so its names
// keep failing with "{what} values are not available".
definition::DerivedServices product_derived_services();

// Installs product_derived_services(), replacing the whole set, and the marks'
// services (the outline language of `outline` holes). Called where
// the program and the product tests start, before scopes exist on other
// threads; safe to repeat.
void install_product_services();

}  // namespace kolvo::product
