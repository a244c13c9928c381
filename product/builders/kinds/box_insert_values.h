// Derived-value rows ({part}.{member}) of the divider, divider tray and
// stackable bin kinds; installed by the product layer.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Leaves every other row as it is.
void add_box_insert_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
