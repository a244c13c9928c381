// The derived-value rows of the small goods kinds: the answers to
// {part}.{member} of the upright fobs (keychains, zipper pulls). The product
// layer's installer adds them to the set it installs.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets this file's rows of `services`, leaving every other row as it is.
void add_small_goods_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
