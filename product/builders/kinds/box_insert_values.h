// The derived-value rows of the box inserts: {part}.{member} of the divider,
// divider tray and stackable bin kinds. The product layer's installer adds
// them to the set it installs.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets the `divider`, `divider_tray` and `stackable_bin` rows of `services`,
// leaving every other row as it is.
void add_box_insert_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
