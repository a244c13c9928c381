/*
 * Keeps the table of mate producers and walks it in order, handing the same scope to one after
 * another until an answer is not declined.
 */
#include "product/builders/mates/mate_producers.h"

#include <array>

#include "product/builders/mates/cabinet_mates.h"
#include "product/builders/mates/defined_layout_mates.h"
#include "product/builders/mates/dice_tower_mates.h"
#include "product/builders/mates/rack_baffle_mates.h"
#include "product/builders/mates/rack_cantilever_mates.h"
#include "product/builders/mates/rack_manager_mates.h"
#include "product/builders/mates/rack_mini_mates.h"
#include "product/builders/mates/rack_rail_mates.h"
#include "product/builders/mates/rack_shelf_mates.h"
#include "product/builders/mates/ur_box_mates.h"

namespace kolvo::product {

namespace {

// Adapts a function that returns a Result to the table's signature; MateAnswer::from yields mates
// or a failure, so this entry cannot decline.
MateAnswer general_mates(definition::EvalScope& scope) { return MateAnswer::from(defined_layout_mates(scope)); }

// Order decides which producer wins, and an entry placed after general_mates would never be
// reached. Keep the size equal to the number of rows: a larger one would leave a null `answer` for
// first_answer to call.
constexpr std::array<MateProducer, 10> kProducers{{
    {"dice_tower_mates", dice_tower_mates},
    {"ur_box_mates", ur_box_mates},
    {"rack_mini_mates", rack_mini_mates},
    {"rack_cantilever_mates", rack_cantilever_mates},
    {"rack_shelf_mates", rack_shelf_mates},
    {"rack_manager_mates", rack_manager_mates},
    {"rack_rail_mates", rack_rail_mates},
    {"rack_baffle_mates", rack_baffle_mates},
    {"cabinet_mates", cabinet_mates},
    {"defined_layout_mates", general_mates},
}};

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const MateProducer> mate_producers() { return kProducers; }

MateAnswer producer_mates(definition::EvalScope& scope) { return first_answer(scope, kProducers); }

MateAnswer first_answer(definition::EvalScope& scope, std::span<const MateProducer> producers) {
  for (const MateProducer& producer : producers) {
    MateAnswer answer = producer.answer(scope);
    if (!answer.is_declined()) return answer;
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
