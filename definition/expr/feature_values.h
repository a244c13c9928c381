// The derived names of a part's features and marks, {part}.{entry}.{key}:
// hand holds, vent slots (in bands or around a ring), lifting dips and the
// maker's-mark field. Lengths in mm, angles radians.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/walls.h"

namespace kolvo::definition {

// A band of vent slots between two distances from the centre.
struct VentBand {
  bool fits = false;
  double middle = 0.0;  // from the centre (unset when it does not fit)
  double length = 0.0;  // usable slot length (unset when it does not fit)
  double width = 0.0;
};

// Fails with "{part} {kind} is not cut here" when the entry's condition is
// false, and with "{kind} gives no {key}" for a key its kind does not answer.
Result<ExprValue> feature_value(EvalScope& scope, std::string_view part, const SpecTable& entry,
                                std::string_view key);

// Whether slots `width` wide fit the entry's band (its between key: two
// distances), and where. Fails with "no band",
// "expected a list of numbers, got {v}", "expected a number, got {v}" or
// "between takes two distances".
Result<VentBand> banded_vent_slot(EvalScope& scope, const SpecTable& entry, double width);

// The ring row of a vent_slots entry without a band: one slot `width` wide
// along every side of the plate `part`, its middle line `middle` from the
// centre and as long as the corner allows (the neighbouring rows keep a web
// apart), at most the side less end_clear at each end. Reads the frame of the
// plate, then outer_web and end_clear.
struct VentRingRow {
  RingFrame frame;
  double middle = 0.0;
  double length = 0.0;
  double inner_edge = 0.0;  // the row's edge nearer the centre
};
Result<VentRingRow> vent_ring_row(EvalScope& scope, std::string_view part, const SpecTable& entry, double width);

// The inner row's slot, halfway between the ring row's inner edge and the
// edge of the central hole (diameter `hole`), at most the hole's diameter
// long; it fits only when asked for, with room for the slot and a web on both
// sides, and at least twice as long as wide.
struct InnerVentSlot {
  bool fits = false;
  double middle = 0.0;
  double length = 0.0;
};
InnerVentSlot inner_vent_slot(const RingFrame& frame, double inner_edge, double hole, bool inner_row);

// Whether an inner row of solid vents fits inside the ring row, and the
// distance from the centre that the vents end at.
struct SolidInner {
  double edge = 0.0;
  bool fits = false;
};
SolidInner vent_solid_inner(const RingFrame& frame, double inner_edge, double slot_length, double hole,
                            bool inner_row);

}  // namespace kolvo::definition
