/*
 * Adds the cuts that follow a wall's outline: slots or a rebate for a captured bottom, handles,
 * and the turning over of odd walls. Each step takes the part by value and hands back the edited
 * one, with sizes read from the evaluation scope, so a failed lookup ends the step with its error.
 * Cuts are placed in the wall's own frame, x from its left end and y from its bottom edge, and
 * reface_wall turns the part about its mid length.
 */
#include "product/builders/joinery/box_wall_finish.h"

#include <string>
#include <utility>
#include <vector>

#include "mark/part_holes.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/readers/rib_layout.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/plate_values.h"
#include "part/part_edits.h"
#include "part/part_faces.h"

namespace kolvo::product {

using part::PartGeometry;
using part::turned_over;

namespace {

// A pocket cut from the front with its second flag set.
Result<PartGeometry> add_flagged_pocket(PartGeometry part, double x, double y, double width, double height,
                                        double depth) {
  auto region = geometry::Polygon::rect(x, y, width, height);
  if (!region) return fail(region.error().text());
  KOLVO_TRY(part, part::add_pocket(std::move(part), std::move(*region), depth));
  // Relies on add_pocket having put the new pocket last.
  part.pockets.back().second_flag = true;
  return part;
}

Result<PartGeometry> cut_bottom_slots(definition::EvalScope& scope, PartGeometry part, const std::string& joint,
                                      std::uint32_t side) {
  // The tab centres are worked out per side under the joint's name: side 2 of a joint named floor
  // reads floor.tabs_2.
  KOLVO_TRY(definition::ExprValue tabs, scope.resolve(joint + ".tabs_" + std::to_string(side)));
  if (!tabs.is_list()) return fail("expected a list of numbers, got " + tabs.to_text());
  KOLVO_TRY(std::vector<double> centres, definition::values_to_numbers(tabs.as_list()));
  KOLVO_TRY(double band, scope.number(joint + ".band"));
  KOLVO_TRY(double tab_width, scope.number(joint + ".tab_width"));
  KOLVO_TRY(double fit, scope.number("fit.joint"));
  KOLVO_TRY(double slot_thickness, scope.number(joint + ".slot_thickness"));
  for (double x : centres) {
    // The fit is added to the tab width alone; slot_thickness is used as it was resolved.
    KOLVO_TRY(part, cut_slot(std::move(part), geometry::Point{x, band}, tab_width + fit, slot_thickness, 0.0));
  }
  return part;
}

// Cuts a rebate half the wall deep along the bottom, between the finger zones at both ends. With
// tool 3, plate 3 and fit 0.1 it starts at y = -3 and is 6.1 high, so its top lies at 3.1.
Result<PartGeometry> cut_rabbet(definition::EvalScope& scope, PartGeometry part, const definition::SpecTable& joint, std::uint32_t side,
                                double length) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double plate_t, plate_thickness(scope, joint));
  KOLVO_TRY(double fit, scope.number("fit.joint"));
  // From one cutter diameter below the bottom edge, so the rebate runs out
  // of the wall cleanly, up to the plate's top with its fit.
  KOLVO_TRY(part, add_flagged_pocket(std::move(part), t, -tool, length - 2 * t, tool + plate_t + fit, t / 2));
  // Rib grooves go into the even walls; an odd wall is finished here.
  if (side % 2 != 0) return part;
  KOLVO_TRY(double rib_fit, scope.number("fit.joint"));
  const double rib_width = t + rib_fit;
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(std::vector<double> ribs, rib_positions(scope, joint));
  // Each groove is centred on its rib and starts one cutter diameter below the wall. Adding two
  // diameters to the height carries it one diameter past the top, so it is open at both ends.
  for (double x : ribs) {
    KOLVO_TRY(part, add_flagged_pocket(std::move(part), x - rib_width / 2, -tool, rib_width, height + 2 * tool,
                                       t / 2));
  }
  return part;
}

}  // namespace

Result<PartGeometry> apply_captured_bottom(definition::EvalScope& scope, PartGeometry part, std::uint32_t side, double length) {
  for (const auto& [name, joint] : scope.definition().joints) {
    // Selects by kind; the map key, name, is what the slot lookups are built from. Several enabled
    // joints of this kind are cut one after another.
    if (joint.name != "captured_bottom") continue;
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, joint.when));
    if (!enabled) continue;
    KOLVO_TRY(bool rabbet, definition::is_rabbet_style(scope, joint));
    if (rabbet) {
      KOLVO_TRY(part, cut_rabbet(scope, std::move(part), joint, side, length));
    } else {
      KOLVO_TRY(part, cut_bottom_slots(scope, std::move(part), name, side));
    }
  }
  return part;
}

Result<PartGeometry> apply_wall_handles(definition::EvalScope& scope, PartGeometry part, std::string_view part_name,
                                        double length) {
  KOLVO_TRY(std::vector<definition::SpecTable> handles, part_features_of_kind(scope, part_name, "handle"));
  for (std::size_t i = 0; i < handles.size(); ++i) {
    // Read inside the loop, so a wall without handles does not need this value to resolve.
    KOLVO_TRY(double height, scope.number("walls.height"));
    KOLVO_TRY(part, mark::cut_handle(std::move(part), length / 2, height, length));
  }
  return part;
}

Result<PartGeometry> reface_wall(const definition::Definition& definition, PartGeometry part, std::uint32_t side, double length) {
  // Only the literal "none" switches this off; with no walls table or no reface argument the side
  // decides.
  if (definition.walls && literal_text(definition.walls->corner, "reface", "") == "none") return part;
  if (side % 2 == 0) return part;
  // Turning about mid length keeps the wall within x = 0 to length.
  return turned_over(part, length / 2);
}

}  // namespace kolvo::product
