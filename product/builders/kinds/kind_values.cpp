/*
 * Answers derived values for four kinds by working out the part's layout afresh from the scope on
 * each request and picking the member from it. The functions keep no state; add_kind_layout_rows
 * puts them in the services table, through which the expression side reaches them. A layout that
 * fails ends the request before the member name is looked at, so a bad section is reported ahead
 * of an unknown member.
 */
#include "product/builders/kinds/kind_values.h"

#include <string>

#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "product/builders/kinds/rack_keystones.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_rail_layout.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {

namespace {

Result<definition::ExprValue> rack_panel_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, part));
  return rack_panel_value(layout, member);
}

Result<definition::ExprValue> rack_rail_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(RackRailLayout layout, rack_rail_layout(scope, part));
  return rack_rail_value(layout, member);
}

Result<definition::ExprValue> rack_mini_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(RackMiniLayout layout, rack_mini_layout(scope, part));
  return rack_mini_value(layout, member);
}

Result<definition::ExprValue> pumpkin_stem_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  // The stem layout takes a section where the rack layouts take a part name, so the section is
  // found here first, with the sentence for a part of another kind.
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "pumpkin_stem",
                                                 std::string(part) + " is not part of a pumpkin stem"));
  KOLVO_TRY(PumpkinStemLayout layout, pumpkin_stem_layout(scope, section));
  return pumpkin_stem_value(layout, member);
}

Result<definition::KeystoneRow> keystone_row(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(RackKeystones row, rack_keystone_row(scope, part));
  // Filled by position: units and t come from the rack layout, the rest from the row itself. The
  // order must follow KeystoneRow's fields, since a swap of like-typed values would compile
  // unnoticed.
  return definition::KeystoneRow{row.layout.units, row.layout.t, row.h, row.web, row.ports, row.group};
}

Result<std::uint32_t> keystone_openings(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(RackKeystones row, rack_keystone_row(scope, part));
  return keystone_max_ports(row);
}

}  // namespace

// Rows are assigned, not merely inserted: one already present under the same kind name is
// replaced, and a second call leaves the same table.
void add_kind_layout_rows(definition::DerivedServices& services) {
  services.kinds.insert_or_assign("rack_panel", rack_panel_member);
  services.kinds.insert_or_assign("rack_rail", rack_rail_member);
  services.kinds.insert_or_assign("rack_mini", rack_mini_member);
  services.kinds.insert_or_assign("pumpkin_stem", pumpkin_stem_member);
  services.rack_keystone_row = keystone_row;
  services.keystone_openings = keystone_openings;
}

}  // namespace kolvo::product
