// The finger cable manager: a rack faceplate with a row of fingers standing
// forward, each hooked into plate slots and slid down until every hook catches
// behind the plate. The finger's rack_manager section resolves to the record
// the faceplate's foot slots come from. Faceplate coordinates, millimetres.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "product/builders/joinery/t_slide/foot.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct CableManagerFinger {
  geometry::Rect field;  // faceplate's work field for its cut web
  double t = 0.0;
  double slide_allowance = 0.0;
  double pitch = 0.0;  // centre to centre
  double reach = 0.0;  // out from the plate
  definition::CutParams cut;
  std::uint32_t count = 0;  // asked for; 0 means as many as fit
};

// Fails with "{} is not a cable manager finger", "a finger names its face",
// the faceplate's rack panel sentences, then pitch's, reach's, count's
// ("{} is not a count from 0 to 1000") and the field's.
Result<CableManagerFinger> cable_manager_finger(definition::EvalScope& scope, std::string_view part);

// floor((field width − (t + slide allowance)) / pitch) + 1, 0 to 1000; none
// for a pitch not above 0.
std::uint32_t cable_manager_max_fingers(const CableManagerFinger& finger);

// `count`, or the most that fit when it is 0.
std::uint32_t cable_manager_fingers(const CableManagerFinger& finger);

// Head 16, hook 5, neck t + max(slide, 0), head t, ramp max(slide, 0), round
// cornerRadius, tip 0.
Result<HookProfile> cable_manager_hook_profile(const CableManagerFinger& finger);

// Down from the field's top, ascending, from slide allowance + 13 + corner
// radius to height − 9, about 30 mm apart; at least one (the middle when none fit).
Result<std::vector<double>> cable_manager_hook_distances(const CableManagerFinger& finger);

// The fingers centred on the field, pitch apart.
double cable_manager_finger_x(const CableManagerFinger& finger, std::uint32_t i);

// Top down: the slot each hook needs in the plate.
Result<std::vector<FootSlot>> rack_manager_finger_hooks(const CableManagerFinger& finger, std::uint32_t i);

// max_fingers, fingers, hook_room; "a manager gives no {}".
Result<definition::ExprValue> cable_manager_value(const CableManagerFinger& finger, std::string_view member);

}  // namespace kolvo::product
