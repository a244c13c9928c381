// The families' mate producers in the fixed order the 3-D assembly asks them,
// each recognising its family by the definition's parts alone; the first answer
// not declined is the item's, and the last (general) producer never declines.
// A recognised family whose mates the program lacks fails with "not_built"
// rather than decline, so no later producer guesses.
#pragma once

#include <span>
#include <string_view>

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct MateProducer {
  std::string_view name;  // its builder kind, then "_mates"
  MateAnswer (*answer)(definition::EvalScope& scope);
};

// In order: dice tower, Ur box, mini rack, cantilever, rack shelf, cable
// manager, rail, baffle, cabinet, general (defined_layout_mates).
std::span<const MateProducer> mate_producers();

// A failure or a list of mates (even empty) ends the walk; never declined.
MateAnswer producer_mates(definition::EvalScope& scope);

// Over any table; declined when every producer declines.
MateAnswer first_answer(definition::EvalScope& scope, std::span<const MateProducer> producers);

}  // namespace kolvo::product
