// The derived-value rows of the kind-section layouts at the build root: the
// `cabinet` kind's names, and the captured bottom's tabs and ribs. The
// product layer's one installer adds them to its set at start-up.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Fills services.kinds["cabinet"], captured_bottom_tabs and rib_positions;
// every other row is left as it was.
void add_section_layout_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
