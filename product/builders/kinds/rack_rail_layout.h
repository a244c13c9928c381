// A four-post rack's shelf rail: an upright web, a ledge at its foot and an ear
// per end screwed to a post, finger-jointed; a faceplate's height for its
// units, so clear of the next unit. Millimetres.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct RackRailLayout {
  double t = 0.0;
  double fit = 0.0;  // joint allowance
  double cut_web = 0.0;
  double tab_len = 0.0;
  double h = 0.0;      // units × 44.45 − 0.79
  double depth = 0.0;  // ear face to ear face
  double ledge = 0.0;
  double hole_inset = 0.0;  // opening's edge to the screw holes' line
  definition::CutParams cut;
  std::uint32_t units = 0;
  std::uint32_t ear_fingers = 0;     // along the height, odd, at least 3
  std::uint32_t length_fingers = 0;  // along the depth, odd, at least 3
};

// "{} is not part of a rail", the count sentences, "a rack panel is at least 1U, got 0",
// then depth, standard, tool and ledge failures.
Result<RackRailLayout> rack_rail_layout(definition::EvalScope& scope, std::string_view part);

// h and slots (the screw slots of one ear); "a rack rail gives no {}".
Result<definition::ExprValue> rack_rail_value(const RackRailLayout& layout, std::string_view member);

}  // namespace kolvo::product
