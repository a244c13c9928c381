/*
 * Answers two questions about a product's assembly, whether it is built upside down and which
 * number each part carries, without passing errors on. Any step that fails gives the neutral
 * answer instead, false or an empty map, so callers cannot tell a failure from a plain "no".
 */
#include "product/assembly_numbers.h"

#include "product/builders/cut_list.h"
#include "product/defined_product.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

using part::CutListEntry;
using part::NumberLabel;
using part::TabSlotMate;

bool built_upside_down(const DefinedProduct& product, const mark_base::Settings& settings) {
  const definition::Definition& definition = product.definition();
  // Nothing is evaluated for a product that does not say.
  if (!definition.built_upside_down) return false;
  Result<definition::EvalScope> scope = product.scope(settings);
  if (!scope) return false;
  Result<bool> upside_down = definition::eval_condition(*scope, definition.built_upside_down);
  return upside_down.has_value() && *upside_down;
}

// Cut list, mates and subassemblies must all succeed before the labels are made, and the map is
// filled only at the end. The result is therefore complete or empty, not partly numbered.
std::map<std::string, std::int32_t> assembly_number_map(const DefinedProduct& product, const mark_base::Settings& settings,
                                                        const CutPieceSteps& steps) {
  std::map<std::string, std::int32_t> numbers;
  if (!product.definition().numbered) return numbers;
  std::vector<CutListEntry> cut_list;
  {
    Result<definition::EvalScope> scope = product.scope(settings);
    if (!scope) return numbers;
    Result<std::vector<CutListEntry>> built = build_cut_list(*scope, settings);
    if (!built) return numbers;
    cut_list = std::move(built).value();
  }
  Result<std::vector<TabSlotMate>> mates = steps.tab_slot_mates(product, settings);
  if (!mates) return numbers;
  Result<Subassemblies> subassemblies = steps.subassembly_plan(product, settings);
  if (!subassemblies) return numbers;
  Result<std::vector<NumberLabel>> labels = steps.assembly_number_labels(cut_list, *mates, *subassemblies);
  if (!labels) return numbers;
  for (const NumberLabel& label : *labels) {
    // Copy 2 of "side" is keyed "side_2"; a label without a copy uses the bare part name.
    std::string text = label.copy ? label.part + "_" + std::to_string(*label.copy) : label.part;
    // emplace keeps the first number given to a text.
    numbers.emplace(std::move(text), label.number);
  }
  return numbers;
}

}  // namespace kolvo::product
