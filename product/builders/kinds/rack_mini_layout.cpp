/*
 * Reads a mini rack's section, the tool and the cutting parameters into one layout record, and
 * answers member lookups from it. Sizes are worked out from the record on demand, so they follow
 * its thickness, web and slot width. The tab allowance enters both the choice of faceplate height
 * and the test for fitting a 19-inch rack, which keeps the two on the same footing.
 */
#include "product/builders/kinds/rack_mini_layout.h"

#include <cmath>

#include "base/numeric.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;

namespace {

// The ring's inside width: the 10-inch gear's.
constexpr double kInsideWidth = 255.0;
// Play above and below the units inside the ring.
constexpr double kInsidePlay = 10.0;

// Has to agree with rack_mini_ring_width, from which the boards are cut.
double ring_width(const RackMiniLayout& layout) { return 2 * layout.t + kInsideWidth; }

double ring_height(const RackMiniLayout& layout) {
  // The play here is for both ends together, equal to the 5 mm per end in the board builder. Four
  // units in 6 mm sheet give 12 + 177.8 + 10 = 199.8.
  return 2 * layout.t + layout.units * rack::kUnit + kInsidePlay;
}

// How far the ring's front-edge tabs reach beyond it, both sides together.
double tab_allowance(const RackMiniLayout& layout) {
  // A slot centred on the board's middle passes the ring's outside by half the difference of slot
  // and sheet, and a web must follow it. With web 4, slot 6.2 and t 6 that is 2 × 4.1 = 8.2.
  return 2 * (layout.cut_web + layout.slot_w / 2 - layout.t / 2);
}

}  // namespace

Result<RackMiniLayout> rack_mini_layout(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "rack_mini",
                                                 std::string(part) + " is not part of a mini rack"));
  KOLVO_TRY(double tool, scope.number("tool"));
  RackMiniLayout layout;
  KOLVO_TRY(layout.depth, definition::spec_table_require_number(scope, section, "depth"));
  KOLVO_TRY(double pitch, definition::spec_table_require_number(scope, section, "finger_pitch"));
  KOLVO_TRY(double u, definition::spec_table_require_number(scope, section, "u"));
  KOLVO_TRY(layout.units, definition::whole_count(u));
  KOLVO_TRY(std::string rear_rails, section_text(scope, section, "rear_rails"));
  KOLVO_TRY(std::string rail_holes, section_text(scope, section, "rail_holes"));
  KOLVO_TRY(std::string handles, section_text(scope, section, "handles"));
  KOLVO_TRY(std::string mount, section_text(scope, section, "mount"));
  // The four choices test for one exact word each. Any other text selects the alternative and is
  // not refused here.
  layout.rear_rails = rear_rails == "yes";
  layout.square_holes = rail_holes == "square";
  layout.handles = handles == "yes";
  layout.mount_19 = mount == "19";
  // Rounds to the nearest count, so a depth of 200 at pitch 25 gives 8. The next line raises small
  // counts to 3, and the ring board later makes an even count odd.
  const std::uint32_t fingers = saturating_cast<std::uint32_t>(std::floor(layout.depth / pitch + 0.5));
  layout.fingers = fingers < 3 ? 3 : fingers;
  layout.cut = scope.cut_params();
  layout.t = layout.cut.material_thickness;
  layout.fit = definition::effective_joint_fit(layout.cut);
  layout.slot_w = definition::mortise_width(layout.cut, tool);
  layout.cut_web = definition::cut_web(layout.t, tool);
  // Slightly more than half the tool, so the cutter's path still turns in the corner.
  layout.corner = tool / 2 + 0.05;
  return layout;
}

Result<std::uint32_t> rack_mini_face_units(const RackMiniLayout& layout) {
  const double across = ring_width(layout) + tab_allowance(layout);
  std::uint32_t n = saturating_cast<std::uint32_t>(std::ceil(across / rack::kUnit));
  // A panel is 0.79 shorter than its units, so the rounded-up count can still be too small. A need
  // of 311 rounds to 7 units, whose panel is 310.36 high, and so takes 8.
  if (across > rack::panel_h(n)) ++n;
  // The check follows the increment, so the extra unit is held to the limit too.
  KOLVO_TRY_STATUS(check_rack_units(n));
  return n;
}

Result<ExprValue> rack_mini_value(const RackMiniLayout& layout, std::string_view member) {
  if (member == "width") return ExprValue::num(ring_width(layout));
  if (member == "height") return ExprValue::num(ring_height(layout));
  if (member == "depth") return ExprValue::num(layout.depth);
  if (member == "rails") return ExprValue::num(layout.rear_rails ? 4 : 2);
  // Three holes per unit on each rail: 6 for two rails, 12 for four. Four units with rear rails
  // give 48.
  if (member == "holes") return ExprValue::num((layout.rear_rails ? 12.0 : 6.0) * layout.units);
  if (member == "fingers") return ExprValue::num(layout.fingers);
  // fmax passes over a NaN depth, giving 100.
  if (member == "handle_w") return ExprValue::num(std::fmin(140.0, std::fmax(layout.depth * 0.44, 100.0)));
  // Takes two webs and a slot off both ends of the depth. For 200 with web 4 and slot 6.2, that
  // leaves 171.6.
  if (member == "handle_room") return ExprValue::num(layout.depth - 2 * (2 * layout.cut_web + layout.slot_w));
  if (member == "face_units") {
    KOLVO_TRY(std::uint32_t units, rack_mini_face_units(layout));
    return ExprValue::num(units);
  }
  if (member == "mount_fits") {
    // On its side the ring's height lies across the rack, so it must pass the 450 mm opening with
    // its slots and webs. In 6 mm sheet, with the 8.2 allowance, 9 units need 430.25 and fit,
    // while 10 need 474.7 and do not.
    return ExprValue::boolean(ring_height(layout) + tab_allowance(layout) <= rack::kNineteenInch.opening);
  }
  return fail("a mini rack gives no " + std::string(member));
}

}  // namespace kolvo::product
