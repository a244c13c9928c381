/*
 * Builds the placed copies of a product's assembled item, through a service the product layer
 * calls and through a direct call for a view. Both routes plan the fold with FoldPlan::from and
 * run build_assembly_model; only the view route mirrors or turns the result. The fit clearance is
 * worked out here too, from the settings alone.
 */
#include "assembly/assembled_view.h"

#include <cmath>
#include <span>
#include <utility>

#include "assembly/model.h"
#include "product/assembled_item.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::assembly {

void install_assembly_services() {
  product::install_assembly_model_service(
      [](std::span<const CutListEntry> pieces, std::span<const TabSlotMate> mates,
         const part::FoldFrame& fold) -> Result<std::vector<PlacedPart>> {
        KOLVO_TRY(AssemblyModel model, build_assembly_model(pieces, mates, FoldPlan::from(fold)));
        return std::move(model.built);
      });
}

Result<std::optional<std::vector<PlacedPart>>> assembly_model_for_view(const product::Product& product,
                                                                       const mark_base::Settings& settings) {
  using Answer = std::optional<std::vector<PlacedPart>>;
  KOLVO_TRY(std::optional<part::FoldFrame> fold, product.fold_frame(settings));
  // Asked before the pieces and mates, so a product without a fold gives an empty answer even
  // where those calls would fail.
  if (!fold) return Answer();
  KOLVO_TRY(std::vector<CutListEntry> pieces, product.cut_pieces(settings));
  KOLVO_TRY(std::vector<TabSlotMate> mates, product.tab_slot_mates(settings));
  KOLVO_TRY(AssemblyModel model, build_assembly_model(pieces, mates, FoldPlan::from(*fold)));
  if (const std::optional<part::Vec3> front = product.front()) {
    return Answer(part::turn_parts_to_view(model.built, (*front)[0], (*front)[1]));
  }
  return Answer(part::mirror_placed_parts_x(model.built));
}

double assembly_fit_clearance(const mark_base::Settings& settings) {
  // Noted before the lookup, so the read is on record even when the setting is missing.
  settings.note_read("FIT_LOOSE");
  double loose = 0.2;
  if (const mark_base::SettingValue* value = settings.find("FIT_LOOSE")) {
    if (const double* number = value->number_if()) loose = *number > 0 ? *number : 0.0;
  }
  // The sign is dropped, so an allowance of -0.3 beats a loose 0.2 and gives 0.3.
  const double joint = std::fabs(definition::joint_fit_allowance(settings));
  if (std::isnan(joint)) return loose;
  return std::fmax(loose, joint);
}

}  // namespace kolvo::assembly
