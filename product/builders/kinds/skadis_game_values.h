// Derived-value rows ({part}.{member}) of the Skadis panel, Royal Game of Ur
// and dice tower kinds; installed by the product layer.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets this file's rows of `services`, leaving every other row as it is.
void add_skadis_game_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
