/*
 * Answers {part}.{member} lookups for three kinds by working out the part's whole layout again and
 * reading one member off it. Each row is a free function stored under its kind's name in the
 * services' table. Nothing is kept between lookups here, and a layout failure is returned before
 * the member name is looked at.
 */
#include "product/builders/kinds/skadis_game_values.h"

#include <string>

#include "product/builders/kinds/dice_tower_layout.h"
#include "product/builders/kinds/skadis_panel_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/ur_box_layout.h"

namespace kolvo::product {

namespace {

Result<definition::ExprValue> skadis_panel_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  // The layout call finds the part's section itself, which is why this row, unlike the next two,
  // fetches none.
  KOLVO_TRY(SkadisPanelLayout layout, skadis_panel_layout(scope, part));
  return skadis_panel_value(layout, member);
}

Result<definition::ExprValue> ur_box_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "ur_box",
                                                 std::string(part) + " is not part of the Royal Game of Ur"));
  KOLVO_TRY(UrBoxLayout layout, ur_box_layout(scope, section));
  return ur_box_value(layout, member);
}

Result<definition::ExprValue> dice_tower_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "dice_tower",
                                                 std::string(part) + " is not part of a dice tower"));
  KOLVO_TRY(DiceTowerLayout layout, dice_tower_layout(scope, section));
  return dice_tower_value(layout, member);
}

}  // namespace

void add_skadis_game_rows(definition::DerivedServices& services) {
  // A row already stored under the same name is replaced, so a second call leaves the table
  // unchanged.
  services.kinds.insert_or_assign("skadis_panel", skadis_panel_member);
  services.kinds.insert_or_assign("ur_box", ur_box_member);
  services.kinds.insert_or_assign("dice_tower", dice_tower_member);
}

}  // namespace kolvo::product
