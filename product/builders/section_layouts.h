// Derived-value rows of the `cabinet` kind and the captured bottom's tabs and
// ribs; installed by the product layer at start-up.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Fills services.kinds["cabinet"], captured_bottom_tabs and rib_positions;
// every other row is left as it was.
void add_section_layout_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
