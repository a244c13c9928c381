// One item's joint mates for the 3-D assembly: first the families the
// defined product assembles itself (prisms, pocket stands, trays, divider
// trays and grids, stackable bins), then the kind producers in order
// (mate_producers.h), last the general producer plus the pumpkin-stem mates;
// the first answer not declined is the item's, unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// In the producer's order, or the first failure's sentence.
Result<Mates> item_mates(definition::EvalScope& scope);

// Declined when the item is not a divider grid; one with fewer than two cells
// either way answers an empty list.
MateAnswer divider_grid_mates(definition::EvalScope& scope);

// By the role a part's `frustum` section gives it (unreadable: no prism
// part): the first plate whose `far` flag is `far`; every wall with its index,
// in definition order.
std::optional<std::string> find_prism_plate(const definition::Definition& definition, bool far);
std::vector<std::pair<std::uint32_t, std::string>> prism_walls(const definition::Definition& definition);

// Exactly `role`; parts whose role does not read are passed over.
std::optional<std::string> find_pocket_stand_part(const definition::Definition& definition, std::string_view role);

}  // namespace kolvo::product
