/*
 * Resolves a rack_rail section into a RackRailLayout and answers two named values from it. The
 * section's numbers come first, then the cut parameters, because the thickness taken from those
 * feeds the web, tab length and finger counts.
 */
#include "product/builders/kinds/rack_rail_layout.h"

#include <cmath>
#include <string>

#include "base/numeric.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

namespace {

// floor(x + 0.5), at least 3, made odd.
std::uint32_t odd_fingers(double x) {
  // Rounds to nearest, then steps an even count up: 10.4 becomes 10, then 11.
  std::uint32_t n = saturating_cast<std::uint32_t>(std::floor(x + 0.5));
  if (n < 3) n = 3;
  if (n % 2 == 0) ++n;
  return n;
}

}  // namespace

Result<RackRailLayout> rack_rail_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "rack_rail", std::string(part) + " is not part of a rail"));
  RackRailLayout layout;
  KOLVO_TRY(double u, definition::spec_table_require_number(scope, section, "u"));
  KOLVO_TRY(layout.units, definition::whole_count(u));
  KOLVO_TRY_STATUS(check_rack_units(layout.units));
  KOLVO_TRY(layout.depth, definition::spec_table_require_number(scope, section, "depth"));
  bool ten_inch = false;
  if (section.arg("standard") != nullptr) {
    KOLVO_TRY(std::string standard, section_text(scope, section, "standard"));
    ten_inch = standard == "10";
  }
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(layout.ledge, definition::spec_table_require_number(scope, section, "ledge"));
  layout.cut = scope.cut_params();
  layout.t = layout.cut.material_thickness;
  layout.fit = definition::effective_joint_fit(layout.cut);
  layout.cut_web = definition::cut_web(layout.t, tool);
  // Tabs stop tab_recess short of the full thickness: 3 less 0.2 gives 2.8.
  layout.tab_len = layout.t - layout.cut.tab_recess;
  layout.h = rack::panel_h(layout.units);
  layout.hole_inset = rack::standard(ten_inch).hole_inset();
  // Aims at fingers of about 12 mm over the height less one thickness. 3U is 132.56 high, so with
  // t = 3 it is 129.56 / 12 = 10.8, giving 11.
  layout.ear_fingers = odd_fingers((layout.h - layout.t) / 12);
  // Aims at about 40 mm between the two ears: depth 400 with t = 3 gives 394 / 40 = 9.85, rounded
  // to 10 and made 11.
  layout.length_fingers = odd_fingers((layout.depth - 2 * layout.t) / 40);
  return layout;
}

Result<definition::ExprValue> rack_rail_value(const RackRailLayout& layout, std::string_view member) {
  if (member == "h") return definition::ExprValue::num(layout.h);
  if (member == "slots") {
    // Shares the faceplate's hole heights, so the two cannot drift apart; 2U gives 6.
    KOLVO_TRY(std::vector<double> holes, rack_hole_positions(layout.units));
    return definition::ExprValue::num(static_cast<double>(holes.size()));
  }
  return fail("a rack rail gives no " + std::string(member));
}

}  // namespace kolvo::product
