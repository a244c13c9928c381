// The joints of an acoustic baffle behind a rack panel: two cheeks, one in
// each half of the panel, each tabbed through the faceplate and through the
// baffle plate a gap behind it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "product/builders/mates/mate_answer.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless the parts cut for the item hold a baffle and a cheek (or
// when the cut parts cannot be worked out: the general producer then reports
// it); then cheek copy 0 into the faceplate and the baffle on the left, cheek
// copy 1 on the right. Fails with the baffle's layout's, a cheek line's or a
// mate check's sentence.
MateAnswer rack_baffle_mates(definition::EvalScope& scope);

// The first of `parts` whose rack_baffle role is exactly `role`; a part
// without a rack_baffle section, or whose role does not resolve, is passed
// over.
std::optional<std::string> part_with_baffle_role(const std::vector<std::string>& parts, const definition::Definition& definition,
                                                 std::string_view role);

}  // namespace kolvo::product
