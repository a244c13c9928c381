/*
 * Resolves a pocket stand's section into the numbers its cheeks and boards share, and spaces tabs
 * from them. pocket_stand_layout settles the lean, slot width, margin and origin once;
 * pocket_floor_tabs then works from that layout, so a board and the slots cut for it agree as long
 * as both pass the same span. The role and list helpers need no layout.
 */
#include "product/builders/kinds/pocket_stand_layout.h"

#include <cmath>

#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

namespace {

constexpr double kDegree = 0.017453292519943295;

std::string not_a_stand(std::string_view part) { return std::string(part) + " is not part of a pocket stand"; }

}  // namespace

Result<PocketStandLayout> pocket_stand_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "pocket_stand", not_a_stand(part)));
  PocketStandLayout layout;
  layout.cut = scope.cut_params();
  layout.t = layout.cut.material_thickness;
  layout.fit = definition::effective_joint_fit(layout.cut);
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(layout.board_w, definition::spec_table_require_number(scope, section, "board_w"));
  KOLVO_TRY(layout.pocket, definition::spec_table_require_number(scope, section, "pocket"));
  KOLVO_TRY(double angle, definition::spec_table_require_number(scope, section, "angle"));
  const double a = angle * kDegree;
  layout.sin_a = std::sin(a);
  layout.cos_a = std::cos(a);
  KOLVO_TRY(layout.back_h, definition::spec_table_require_number(scope, section, "back_h"));
  KOLVO_TRY(layout.front_h, definition::spec_table_require_number(scope, section, "front_h"));
  layout.slot_w = definition::mortise_width(layout.cut, tool);
  layout.web = cut_web(layout.cut, tool);
  // Measured from a slot's centre line: half the slot, a full web beyond it and 2 mm more. A web
  // of 3 and a slot of 4 give 7.
  layout.margin = layout.web + layout.slot_w / 2 + 2;
  const double reach = layout.t + layout.margin;
  // Solved from the cheek's two lower corners in the pocket frame: (-reach, -reach) must land on x
  // = 0 and (reach + pocket, -reach) on y = 0. The second corner is the lowest once the stand
  // leans, hence the pocket's share in origin_y. Upright, with t = 3 and margin = 7, both come to
  // 10. A change to the cheek's corners must be matched here.
  layout.origin_x = reach * (layout.cos_a + layout.sin_a);
  layout.origin_y = reach * layout.cos_a + (reach + layout.pocket) * layout.sin_a;
  return layout;
}

Result<std::string> pocket_stand_part_role(const definition::Definition& definition, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(definition, part, "pocket_stand", not_a_stand(part)));
  return literal_text(section, "role", "");
}

Result<TabbedPanelSpec> pocket_floor_tabs(const PocketStandLayout& layout, double span) {
  const PitchSpec pitch{20.0, 80.0, layout.t + 4, 1};
  KOLVO_TRY(PositionRow row, pitched_positions(span, layout.web, layout.fit, pitch));
  return TabbedPanelSpec{std::move(row), layout.board_w, span};
}

std::vector<std::string> spec_text_list(const definition::TomlValue& array) {
  std::vector<std::string> texts;
  if (!array.is_array()) return texts;
  for (const definition::TomlValue& element : array.as_array()) {
    if (element.is_string()) texts.push_back(element.as_string());
  }
  return texts;
}

std::vector<geometry::Rect> single_rect_list(const std::optional<geometry::Rect>& rect) {
  // An absent rectangle becomes an empty list, so callers can loop without a test.
  if (!rect) return {};
  return {*rect};
}

}  // namespace kolvo::product
