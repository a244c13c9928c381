// The joint mate producers of the product families, in the fixed order in
// which an item's 3-D assembly asks them after the families it assembles
// itself: each recognises its family by the definition's parts alone, and the
// first answer that is not declined is the item's. The last, the general
// producer, never declines. A producer whose family is recognised but whose
// mates the program lacks fails with "not_built", never declines, so
// the item is not answered by a later producer that would guess.
#pragma once

#include <span>
#include <string_view>

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct MateProducer {
  std::string_view name;  // the producer's name: its builder kind, then "_mates"
  MateAnswer (*answer)(definition::EvalScope& scope);
};

// The ten producers in the order they are asked: dice tower, Ur box, mini
// rack, cantilever, rack shelf, cable manager, rail, baffle, cabinet, then the
// general producer (defined_layout_mates).
std::span<const MateProducer> mate_producers();

// Asks the producers in order and gives the first answer that is not declined,
// unchanged; a failure or a list of mates (even an empty one) ends the walk.
// Never declined, since the last producer never declines.
MateAnswer producer_mates(definition::EvalScope& scope);

// The same walk over any table; declined when every producer declines.
MateAnswer first_answer(definition::EvalScope& scope, std::span<const MateProducer> producers);

}  // namespace kolvo::product
