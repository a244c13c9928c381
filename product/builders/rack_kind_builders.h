// The kind-builder rows of the rack panels, the rack's members, the shelves
// hung from one face, the mini rack, the cabinet and the frustum: each of
// these builders always builds its part (it never declines it).
#pragma once

#include <string_view>

#include "product/builders/part_builder.h"

namespace kolvo::product {

// The builder of one of those kinds, or an empty one for any other key.
KindBuilder rack_kind_builder(std::string_view key);

}  // namespace kolvo::product
