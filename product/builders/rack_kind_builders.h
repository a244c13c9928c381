// Kind builders of the rack panels and members, the hung shelves, the mini
// rack, the cabinet and the frustum; none ever declines its part.
#pragma once

#include <string_view>

#include "product/builders/part_builder.h"

namespace kolvo::product {

// The builder of one of those kinds, or an empty one for any other key.
KindBuilder rack_kind_builder(std::string_view key);

}  // namespace kolvo::product
