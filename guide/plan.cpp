/*
 * Builds an assembly model from the product's cut pieces, tab and slot mates and fold, then
 * sequences it by the product's own units or, when it lists none, by a copy order searched over
 * the finished item.
 */
#include "guide/plan.h"

#include "assembly/assembled_view.h"
#include "assembly/copy_order.h"
#include "assembly/guide_view_parts.h"

namespace kolvo::guide {

Result<std::optional<GuideAssemblyPlan>> guide_assembly_plan(const product::Product& product,
                                                             const product::Settings& settings) {
  KOLVO_TRY(const std::optional<part::FoldFrame> fold, product.fold_frame(settings));
  // A missing fold is a successful empty result, so callers must check the optional as well as the
  // Result.
  if (!fold) return std::optional<GuideAssemblyPlan>();
  const assembly::FoldPlan plan = assembly::FoldPlan::from(*fold);
  assembly::AssemblyModel model;
  {
    KOLVO_TRY(const std::vector<part::CutListEntry> pieces, product.cut_pieces(settings));
    KOLVO_TRY(const std::vector<part::TabSlotMate> mates, product.tab_slot_mates(settings));
    KOLVO_TRY(model, assembly::build_assembly_model(pieces, mates, plan));
  }
  KOLVO_TRY(std::vector<product::AssemblyStep> units, product.subassembly_plan(settings));
  // The assembled view is asked for only here, so a product with its own units gets a plan without
  // one.
  if (units.empty()) {
    KOLVO_TRY(const std::optional<std::vector<part::PlacedPart>> view,
              assembly::assembly_model_for_view(product, settings));
    if (!view) return fail(assembly::no_assembled_view(product));
    KOLVO_TRY(units, assembly::find_copy_order(model, plan.root, *view, assembly::assembly_fit_clearance(settings)));
  }
  KOLVO_TRY(assembly::AssemblySequence sequence, assembly::build_assembly_sequence(model, units, plan.root));
  return std::optional(GuideAssemblyPlan{std::move(sequence.steps), std::move(sequence.joints)});
}

}  // namespace kolvo::guide
