/*
 * Answers {part}.{member} lookups for the three box insert kinds by resolving the part's layout in
 * the current scope and then picking the named value out of it. The layout is resolved again for
 * each lookup, and a failed resolve returns its error before the member name is looked at.
 */
#include "product/builders/kinds/box_insert_values.h"

#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/stackable_bin_layout.h"

namespace kolvo::product {
namespace {

Result<definition::ExprValue> divider_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(DividerLayout layout, part_divider_layout(scope, part));
  return divider_value(layout, member);
}

Result<definition::ExprValue> divider_tray_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(DividerTrayLayout layout, part_divider_tray_layout(scope, part));
  return divider_tray_value(layout, member);
}

Result<definition::ExprValue> stackable_bin_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(StackableBinLayout layout, part_stackable_bin_layout(scope, part));
  return stackable_bin_value(layout, member);
}

}  // namespace

// insert_or_assign replaces a row already held under the same kind name, so a repeated call leaves
// the same table.
void add_box_insert_rows(definition::DerivedServices& services) {
  services.kinds.insert_or_assign("divider", divider_member);
  services.kinds.insert_or_assign("divider_tray", divider_tray_member);
  services.kinds.insert_or_assign("stackable_bin", stackable_bin_member);
}

}  // namespace kolvo::product
