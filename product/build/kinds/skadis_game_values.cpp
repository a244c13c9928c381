/*
 * Registers the reader for skadis_panel members; each read lays the panel out afresh before
 * picking the member, and registering again replaces the earlier row.
 */
#include "product/build/kinds/skadis_game_values.h"

#include "product/build/kinds/skadis_panel_layout.h"

namespace kolvo::product {

namespace {

Result<ExprValue> skadis_panel_member(EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(SkadisPanelLayout layout, skadis_panel_layout(scope, part));
  return skadis_panel_value(layout, member);
}

}  // namespace

void add_skadis_game_rows(DerivedServices& services) {
  services.kinds.insert_or_assign("skadis_panel", skadis_panel_member);
}

}  // namespace kolvo::product
