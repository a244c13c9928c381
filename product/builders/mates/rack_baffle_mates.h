// An acoustic baffle's joints: a cheek in each half of the panel, tabbed
// through the faceplate and the baffle plate a gap behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product/builders/mates/mate_answer.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless the cut parts hold a baffle and a cheek (or cannot be
// worked out: the general producer reports that); then cheek copy 0 into face
// and baffle on the left, copy 1 on the right. Fails with the baffle layout's,
// a cheek line's or a mate check's sentence.
MateAnswer rack_baffle_mates(definition::EvalScope& scope);

// Exactly `role`; a part without the section or with an unresolvable role is
// passed over.
std::optional<std::string> part_with_baffle_role(const std::vector<std::string>& parts, const definition::Definition& definition,
                                                 std::string_view role);

}  // namespace kolvo::product
