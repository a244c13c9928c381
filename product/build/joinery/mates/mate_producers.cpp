/*
 * Keeps the ordered table of mate producers and walks it until one answers. A producer declines
 * when the product is not of its family; a success or a failure stops the walk, so an entry's
 * place decides which family wins when a product fits two. The general producer stands last
 * because it tests for no family and could otherwise answer ahead of the special ones.
 */
#include "product/build/joinery/mates/mate_producers.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/not_built.h"
#include "product/build/cut_list_parts.h"
#include "product/build/joinery/mates/cabinet_mates.h"
#include "product/build/joinery/mates/defined_layout_mates.h"
#include "product/build/joinery/mates/dice_tower_mates.h"
#include "product/build/joinery/mates/rack_baffle_mates.h"
#include "product/build/joinery/mates/rack_cantilever_mates.h"
#include "product/build/joinery/mates/rack_manager_mates.h"
#include "product/build/joinery/mates/rack_mini_mates.h"
#include "product/build/joinery/mates/rack_rail_mates.h"
#include "product/build/joinery/mates/ur_box_mates.h"
#include "product/build/kinds/rack_baffle.h"
#include "product/expr/part_sections.h"

namespace kolvo::product {

namespace {

// A family recognised by the first part that sets one builder section.
template <auto Section>
bool has_part_with(const Definition& definition) {
  for (const auto& entry : definition.parts) {
    if (entry.second.*Section) return true;
  }
  return false;
}

// The family is ours but its mates are not in the program yet.
MateAnswer not_built_answer(const std::string& family) {
  return MateAnswer::failed(not_built_yet("the joint mate producer for " + family).error);
}

MateAnswer rack_shelf_mates(EvalScope& scope) {
  if (!has_part_with<&PartDef::rack_shelf>(scope.definition())) return MateAnswer::declined();
  return not_built_answer("a rack shelf");
}

MateAnswer general_mates(EvalScope& scope) { return MateAnswer::from(defined_layout_mates(scope)); }

// The last place is a rule: item_mates splits the final entry off from the rest and adds to its
// mates, so a new family goes before it.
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

// The span looks into a constant with static storage, so it stays valid for the whole run.
std::span<const MateProducer> mate_producers() { return kProducers; }

// This walk includes the final general entry, which item_mates asks separately.
MateAnswer producer_mates(EvalScope& scope) { return first_answer(scope, kProducers); }

// An empty list, or one where every producer declines, gives a decline.
MateAnswer first_answer(EvalScope& scope, std::span<const MateProducer> producers) {
  for (const MateProducer& producer : producers) {
    MateAnswer answer = producer.answer(scope);
    if (!answer.is_declined()) return answer;
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
