// A cable manager's joints: each finger's hooked back edge dropped through its
// foot slots and slid down until the hooks catch.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless the first rack_manager part names its face by a text; else
// one mate per cut finger (as asked, or as many as fit: none without a pitch
// above 0, at most 1000), left to right, with its first hook's slide. Fails
// with the finger layout's or hooks' sentence, "a finger has a hook", or a mate check's.
MateAnswer rack_manager_mates(definition::EvalScope& scope);

}  // namespace kolvo::product
