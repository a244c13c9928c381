// Derived-value rows ({part}.{member}) of the upright fobs (keychains, zipper
// pulls); installed by the product layer.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets this file's rows of `services`, leaving every other row as it is.
void add_small_goods_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
