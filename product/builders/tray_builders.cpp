/*
 * Builds the panels of trays, dividers and divider trays, one panel per call. Each function first
 * checks that the part's section is of its own kind, then resolves the layout, and only then
 * chooses a panel by role, so a layout failure is reported before a bad role. Tray walls take two
 * steps, a plain face and then its mortises; the other panels come from a single call. No state is
 * kept here between calls.
 */
#include "product/builders/tray_builders.h"

#include <string>
#include <utility>

#include "product/builders/kinds/divider.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/tray.h"
#include "product/builders/part_builder.h"

namespace kolvo::product {

using part::PartGeometry;

Result<PartGeometry> build_tray_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  const definition::Definition& definition = scope.definition();
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(definition, part, "tray", std::string(part) + " is not part of a tray"));
  KOLVO_TRY(TrayLayout layout, tray_layout(scope, section));
  // Unlike the two builders below, a missing or non-text role already fails here, so the final
  // failure of this function only sees a text that matched no panel.
  KOLVO_TRY(std::string role, tray_part_role(definition, part));
  if (role == "bottom") {
    // The bottom carries the same branding a box's captured bottom does.
    return tray_bottom(layout, settings, default_part_element_steps().engrave_bottom_branding);
  }
  if (role == "front" || role == "back") {
    KOLVO_TRY(PartGeometry wall, tray_wall_face(layout, role));
    // The back's x runs from the far end of the tray.
    return tray_end_mortises(std::move(wall), layout, role == "back");
  }
  if (role == "left_side" || role == "right_side") {
    KOLVO_TRY(PartGeometry wall, tray_wall_face(layout, role));
    // Each side takes the row dividers of the bay beside it; the left side's
    // x runs from the far long wall.
    const bool left = role == "left_side";
    // Bays count from 0: with three bays the left side takes bay 0 and the right side bay 2. The
    // test for zero bays comes before the subtraction because the count is unsigned and 0 - 1
    // would wrap to a huge index.
    const std::uint64_t bay = left || layout.bays == 0 ? 0 : layout.bays - 1;
    return tray_side_mortises(std::move(wall), layout, bay, left);
  }
  return fail("no tray role " + role);
}

// The settings parameter is unnamed because neither board uses it; it keeps the signature in line
// with the other builders.
Result<PartGeometry> build_divider_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "divider",
                                                 std::string(part) + " is not part of a divider"));
  KOLVO_TRY(DividerLayout layout, divider_layout(scope, section));
  const definition::TomlValue* value = section.arg("role");
  // The order matters: the null test guards the type test, and both guard reading the text. A
  // missing role, a number or an unknown word all fall through to the one failure at the end.
  if (value != nullptr && value->is_string()) {
    const std::string& role = value->as_string();
    if (role == "long") return divider_long_board(layout);
    if (role == "cross") return divider_cross_board(layout);
  }
  return fail("no divider role " + literal_text_shown(section, "role"));
}

Result<PartGeometry> build_divider_tray_part(definition::EvalScope& scope, std::string_view part,
                                             const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "divider_tray",
                                                 std::string(part) + " is not part of a divider tray"));
  KOLVO_TRY(DividerTrayLayout layout, divider_tray_layout(scope, section));
  const definition::TomlValue* value = section.arg("role");
  if (value != nullptr && value->is_string()) {
    const std::string& role = value->as_string();
    if (role == "bottom") return divider_tray_bottom(layout, settings);
    // The long walls are the box's plain faces; the sides take the combs' end tabs.
    if (role == "front" || role == "back") return divider_tray_face(layout.t, divider_tray_box(layout), role);
    // One call serves both sides, with the role telling them apart.
    if (role == "left_side" || role == "right_side") return divider_tray_end_wall(layout, role);
    if (role == "comb") return divider_tray_comb(layout);
    if (role == "divider") return divider_tray_divider(layout);
  }
  return fail("no divider tray role " + literal_text_shown(section, "role"));
}

}  // namespace kolvo::product
