// How far a panel held by t_slide feet may be lifted to go in: it is tilted
// about its held edge until its feet clear the slots, limited by the room the
// lean needs, the depth of the part it slides into and, on a ring of walls,
// the corner where two wall panels meet. Lengths in mm, angles radians; a lift
// h tilts the panel by asin(h / (0.85 × span)).
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {

struct LeanGeometry {
  double span = 0.0;       // height of the leaning panel above its held part
  double rise = 0.0;       // rise of its feet
  double thickness = 0.0;  // of the board
};

// "slide has no {key}", "expected a number, got {v}".
Result<double> slide_number(const TomlValue& slide, EvalScope& scope, std::string_view key);

// Of the part the section's into key names: "t_slide has no into",
// "{into} is not a plate".
Result<double> t_slide_into_offset(EvalScope& scope, const SpecTable& joint);

// The largest rise among the section's foot and its heads that name a wall side.
Result<double> t_slide_max_rise(EvalScope& scope, const SpecTable& joint);

// The extra length a lift needs: (1/cos θ − 1)·thickness + rise·tan θ. Fails
// unless 0 <= θ < π/2 and rise >= 0.
Result<double> lean_room(const LeanGeometry& geometry, double lift);

// The largest lift whose room fits `length`, by 40 halvings; 0 for a length
// <= 0.
Result<double> max_lift(const LeanGeometry& geometry, double length);

// The lift at which two neighbouring ring panels' ends would meet, from their
// overlap at the corner; +∞ when they do not overlap.
Result<double> corner_lift_limit(EvalScope& scope, double span);

// slide, turn, room and reach of a slide table (a bend).
Result<ExprValue> bent_slide_value(EvalScope& scope, const SpecTable& joint, const TomlValue& slide,
                                   std::string_view x);

}  // namespace kolvo::definition
