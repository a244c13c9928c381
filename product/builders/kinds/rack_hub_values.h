// The derived-value rows of the hanging rack kinds: {part}.{member} of a
// rack shelf, a cantilever shelf and a cable manager finger. A part that is
// also a rack panel answers the rack panel's members first, and its own only
// when the rack panel has no such member.
#pragma once

#include "definition/expr/derived_services.h"

namespace kolvo::product {

// Sets the rack_shelf, rack_cantilever and rack_manager rows of `services`,
// and the keystone row readers behind {part}.rack_keystones.{member}.
void add_rack_hub_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
