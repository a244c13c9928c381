// All the joint mates of one item, gathered as the product's 3-D assembly
// asks for them: first the families the defined product assembles itself
// (prisms, pocket stands, trays, divider trays, divider grids, stackable
// bins), then the producers of the kind families in their fixed order, and
// last the general producer with the pumpkin-stem mates after its own. The
// first answer that is not declined is the item's, unchanged.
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

// The item's mates in the order their producer emits them, or the sentence
// of the first failure.
Result<Mates> item_mates(definition::EvalScope& scope);

// The families of the defined product, each declined when the item is not
// of it. A divider grid with fewer than two cells either way has no
// crossings and answers an empty list.
MateAnswer divider_grid_mates(definition::EvalScope& scope);

// The prism's lookups by the role a part's `frustum` section gives it; a part
// whose section does not read is no prism part. The first plate (in
// definition order) whose `far` flag is `far`, and every wall with its index
// in definition order.
std::optional<std::string> find_prism_plate(const definition::Definition& definition, bool far);
std::vector<std::pair<std::uint32_t, std::string>> prism_walls(const definition::Definition& definition);

// The first part whose pocket-stand role is exactly `role`; parts whose role
// does not read are passed over.
std::optional<std::string> find_pocket_stand_part(const definition::Definition& definition, std::string_view role);

}  // namespace kolvo::product
