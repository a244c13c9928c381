/*
 * Resolves a finger's section and the faceplate it names into one record, then derives from it how
 * many fingers there are, where they stand and which slots their hooks need. The finger count runs
 * across the faceplate's work field and the hook distances run down it. Both counts pass through
 * the same cap before they become integers. The derived functions read just the record, so
 * cable_manager_finger has to come first.
 */
#include "product/builders/kinds/rack_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/linspace.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Rect;

namespace {

// The most fingers or hooks a row takes, the cap of every rack count.
constexpr double kMaxRow = rack::kMaxCount;

// A whole count of a row from 0 to the cap: NaN and anything below 0 give 0.
std::uint32_t row_count(double n) {
  if (!(n > 0)) return 0;
  // The cap is applied before the cast, so an infinite quotient from a tiny pitch becomes 1000.
  return saturating_cast<std::uint32_t>(std::min(n, kMaxRow));
}

// The hooks' distances down from the field's top.
std::pair<double, double> hook_span(const CableManagerFinger& finger) {
  // With a slide allowance of 0.2, a corner radius of 1 and a field 128 high, the span is 14.2 to
  // 119. In a low field the second value falls below the first, and callers have to cope with
  // that.
  const double low = finger.slide_allowance + 13 + finger.cut.corner_radius;
  const double high = (finger.field.max_y - finger.field.min_y) - 8 - 1;
  return {low, high};
}

}  // namespace

Result<CableManagerFinger> cable_manager_finger(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "rack_manager",
                                                 std::string(part) + " is not a cable manager finger"));
  const definition::TomlValue* face = section.arg("face");
  if (face == nullptr || !face->is_string()) return fail("a finger names its face");
  // The layout is that of the part named by face, not of the finger itself, so the field below is
  // in the faceplate's coordinates.
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, face->as_string()));
  CableManagerFinger finger;
  finger.cut = scope.cut_params();
  finger.t = finger.cut.material_thickness;
  finger.slide_allowance = slide_allowance(finger.cut);
  KOLVO_TRY(finger.pitch, definition::spec_table_require_number(scope, section, "pitch"));
  KOLVO_TRY(finger.reach, definition::spec_table_require_number(scope, section, "reach"));
  KOLVO_TRY(double count, definition::spec_table_require_number(scope, section, "count"));
  KOLVO_TRY(finger.count, definition::whole_count(count));
  KOLVO_TRY(finger.field, rack_panel_face_rect(layout, layout.cut_web));
  return finger;
}

std::uint32_t cable_manager_max_fingers(const CableManagerFinger& finger) {
  // A pitch of 0 or a tiny one would fit endless fingers: none fit without a
  // pitch, and the count saturates at the cap.
  if (!(finger.pitch > 0)) return 0;
  const double width = finger.field.max_x - finger.field.min_x;
  const double room = width - (finger.t + finger.slide_allowance);
  // The last finger needs its own thickness and slide but no further pitch, hence the + 1. A field
  // 400 wide with t 6, slide 0.2 and pitch 25 gives floor(393.8 / 25) + 1 = 16. A field narrower
  // than one finger makes the floor negative, and the result is 0.
  return row_count(std::floor(room / finger.pitch) + 1);
}

std::uint32_t cable_manager_fingers(const CableManagerFinger& finger) {
  // An asked count is returned as it is, without a comparison with what fits.
  return finger.count != 0 ? finger.count : cable_manager_max_fingers(finger);
}

Result<HookProfile> cable_manager_hook_profile(const CableManagerFinger& finger) {
  // A negative allowance counts as no play, so the neck is never narrower than the material.
  const double play = std::max(finger.slide_allowance, 0.0);
  return HookProfile::create(16, 5, finger.t + play, finger.t, play, finger.cut.corner_radius, 0);
}

Result<std::vector<double>> cable_manager_hook_distances(const CableManagerFinger& finger) {
  const auto [low, high] = hook_span(finger);
  // Rounding the intervals down keeps hooks at least 30 mm apart when there are several. A span of
  // 104.8 gives floor(3.49) + 1 = 4 hooks about 34.9 mm apart. A span that is reversed or NaN
  // still gives 1.
  const double k = std::max(1.0, std::floor((high - low) / 30) + 1);
  return definition::linspace(low, high, static_cast<std::int32_t>(std::max(row_count(k), 1u)));
}

double cable_manager_finger_x(const CableManagerFinger& finger, std::uint32_t i) {
  const double centre = safe_midpoint(finger.field.min_x, finger.field.max_x);
  const double n = cable_manager_fingers(finger);
  // n is a double, so an even count is centred on half steps. Four fingers at pitch 25 round a
  // centre of 200 stand at 162.5, 187.5, 212.5 and 237.5.
  return centre + finger.pitch * (i - (n - 1) / 2);
}

Result<std::vector<FootSlot>> rack_manager_finger_hooks(const CableManagerFinger& finger, std::uint32_t i) {
  const double x = cable_manager_finger_x(finger, i);
  KOLVO_TRY(HookProfile profile, cable_manager_hook_profile(finger));
  KOLVO_TRY(std::vector<double> distances, cable_manager_hook_distances(finger));
  std::vector<FootSlot> hooks;
  hooks.reserve(distances.size());
  for (double a : distances) {
    // Distances count down from the field's top while y points up, hence the subtraction and the
    // downward direction.
    KOLVO_TRY(FootSlot slot, t_slide_foot_slot(Point{x, finger.field.max_y - a}, Point{0, -1}, true, profile,
                                               finger.slide_allowance, finger.t));
    hooks.push_back(std::move(slot));
  }
  return hooks;
}

Result<definition::ExprValue> cable_manager_value(const CableManagerFinger& finger, std::string_view member) {
  if (member == "max_fingers") return definition::ExprValue::num(cable_manager_max_fingers(finger));
  if (member == "fingers") return definition::ExprValue::num(cable_manager_fingers(finger));
  if (member == "hook_room") {
    // The profile is built just to be checked. If its measures are refused, that failure is the
    // answer instead of a yes or no.
    KOLVO_TRY_STATUS(cable_manager_hook_profile(finger));
    const auto [low, high] = hook_span(finger);
    // Equal ends still leave room for one hook.
    return definition::ExprValue::boolean(high >= low);
  }
  return fail("a manager gives no " + std::string(member));
}

}  // namespace kolvo::product
