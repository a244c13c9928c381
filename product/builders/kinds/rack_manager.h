// The horizontal finger cable manager: a rack faceplate with a row of fingers
// standing forward from it, each finger's back edge hooked into slots of the
// plate; the finger slides down until every hook catches behind the plate.
// The finger part's rack_manager section resolves into the finger record;
// from it come the hooks of every finger, as the foot slots the faceplate
// cuts. Faceplate coordinates, millimetres.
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
  geometry::Rect field;  // the faceplate's work field for its cut web
  double t = 0.0;
  double slide_allowance = 0.0;
  double pitch = 0.0;  // between neighbouring fingers' centres
  double reach = 0.0;  // how far a finger stands out from the plate
  definition::CutParams cut;
  std::uint32_t count = 0;  // asked for; 0 means as many as fit
};

// The named part's rack_manager section resolved: "{} is not a cable manager
// finger", "a finger names its face", the faceplate's rack panel sentences,
// pitch, reach, count ("{} is not a count from 0 to 1000"), then the field.
Result<CableManagerFinger> cable_manager_finger(definition::EvalScope& scope, std::string_view part);

// How many fingers fit the field at the pitch: floor((field width − (t +
// slide allowance)) / pitch) + 1, from 0 to 1000; a pitch that is not above
// 0 fits none.
std::uint32_t cable_manager_max_fingers(const CableManagerFinger& finger);

// The fingers cut: `count`, or the most that fit when it is 0.
std::uint32_t cable_manager_fingers(const CableManagerFinger& finger);

// The fingers' hook profile: head 16, hook 5, neck t + max(slide, 0), head t,
// ramp max(slide, 0), round cornerRadius, tip 0.
Result<HookProfile> cable_manager_hook_profile(const CableManagerFinger& finger);

// The hooks' distances down from the field's top, ascending: from
// slide allowance + 13 + corner radius to the field's height − 9, about 30 mm
// apart, at least one (the middle, when they do not fit).
Result<std::vector<double>> cable_manager_hook_distances(const CableManagerFinger& finger);

// Where finger i stands across the field: the fingers centred on it, pitch
// apart.
double cable_manager_finger_x(const CableManagerFinger& finger, std::uint32_t i);

// Finger i's hooks, top of the field down: the slot each needs in the plate.
Result<std::vector<FootSlot>> rack_manager_finger_hooks(const CableManagerFinger& finger, std::uint32_t i);

// max_fingers, fingers, hook_room; "a manager gives no {}".
Result<definition::ExprValue> cable_manager_value(const CableManagerFinger& finger, std::string_view member);

}  // namespace kolvo::product
