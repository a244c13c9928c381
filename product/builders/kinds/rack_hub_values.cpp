/*
 * Answers member lookups for three part kinds and for keystone rows. Each handler resolves the
 * part afresh from the scope it is given, tries the part as a rack panel first, then reads its own
 * section into a layout and picks the member from that. No state is kept here between calls. The
 * handlers take effect once add_rack_hub_rows has put them into the services table.
 */
#include "product/builders/kinds/rack_hub_values.h"

#include <optional>
#include <string>

#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_keystones.h"
#include "product/builders/kinds/rack_manager.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

namespace {

// The rack panel's answer when the part is a rack panel that has the member;
// none when the part is no rack panel or the rack panel has no such member.
std::optional<Result<definition::ExprValue>> rack_panel_first(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr || !def->rack_panel) return std::nullopt;
  Result<RackPanelLayout> layout = rack_panel_layout(scope, part);
  // A layout failure goes back as a filled optional, so the handler reports it instead of falling
  // through to its own section.
  if (!layout) return Result<definition::ExprValue>(fail(layout.error()));
  Result<definition::ExprValue> value = rack_panel_value(*layout, member);
  // This one code means the panel lacks the member, and it becomes none so that the part's own
  // section gets its turn. Any other failure is the final answer.
  if (!value && value.error().code == kNoRackPanelMemberCode) return std::nullopt;
  return value;
}

Result<definition::ExprValue> rack_shelf_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  if (auto panel = rack_panel_first(scope, part, member)) return std::move(*panel);
  KOLVO_TRY(definition::SpecTable section, rack_shelf_section(scope.definition(), part));
  KOLVO_TRY(RackShelfLayout layout, rack_shelf_layout(scope, section));
  return rack_shelf_value(layout, member);
}

Result<definition::ExprValue> rack_manager_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  if (auto panel = rack_panel_first(scope, part, member)) return std::move(*panel);
  KOLVO_TRY(CableManagerFinger finger, cable_manager_finger(scope, part));
  return cable_manager_value(finger, member);
}

Result<definition::ExprValue> rack_cantilever_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  if (auto panel = rack_panel_first(scope, part, member)) return std::move(*panel);
  KOLVO_TRY(definition::SpecTable section, rack_cantilever_section(scope.definition(), part));
  KOLVO_TRY(CantileverLayout layout, rack_cantilever_layout(scope, section));
  return rack_cantilever_value(layout, member);
}

}  // namespace

void add_rack_hub_rows(definition::DerivedServices& services) {
  // insert_or_assign replaces a row already under the same key, so a second call leaves the same
  // table.
  services.kinds.insert_or_assign("rack_shelf", rack_shelf_member);
  services.kinds.insert_or_assign("rack_manager", rack_manager_member);
  services.kinds.insert_or_assign("rack_cantilever", rack_cantilever_member);
  // The keystone row's members ({part}.rack_keystones.{member}).
  services.rack_keystone_row = [](definition::EvalScope& scope, std::string_view part) -> Result<definition::KeystoneRow> {
    KOLVO_TRY(RackKeystones row, rack_keystone_row(scope, part));
    // The braces fill the fields by position, so this order has to follow KeystoneRow's. The port
    // count goes out as asked, and 0 stays 0.
    return definition::KeystoneRow{row.layout.units, row.layout.t, row.h, row.web, row.ports, row.group};
  };
  services.keystone_openings = [](definition::EvalScope& scope, std::string_view part) -> Result<std::uint32_t> {
    KOLVO_TRY(RackKeystones row, rack_keystone_row(scope, part));
    // Gives how many ports fit, whatever number the row asks for.
    return keystone_max_ports(row);
  };
}

}  // namespace kolvo::product
