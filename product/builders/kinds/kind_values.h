// Derived-value rows ({part}.{member}) of the rack panel, rack rail, mini rack
// and pumpkin stem kinds, and the keystone row services; installed by the product layer.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets this folder's rows of `services`, leaving every other row as it is.
void add_kind_layout_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
