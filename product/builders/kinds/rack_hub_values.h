// Derived-value rows of the rack shelf, cantilever shelf and cable manager
// finger. A part that is also a rack panel answers with the panel's members
// first, its own only when the panel has no such member.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets the rack_shelf, rack_cantilever and rack_manager rows of `services`,
// and the keystone row readers behind {part}.rack_keystones.{member}.
void add_rack_hub_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
