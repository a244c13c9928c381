// A shelf rail's three finger joints: the ledge at the web's foot and an ear
// per end. Millimetres, flat frames: web x front to back, y up from its foot;
// ledge x front to back; ear x from its outer end.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a rack_rail section; else web → ledge, web → ear copy 0,
// web → ear copy 1 (slot side right of its line) from the first one's layout.
// "web", "ledge" and "ear" are the rail's own names, not looked up. Fails with
// the layout's or a mate check's sentence.
MateAnswer rack_rail_mates(definition::EvalScope& scope);

// From the ear's outer end: the screw slot's inset (at least 1 mm from the
// outer material), plus half the slot (at most 10 mm long) and 6 mm of web.
double rack_rail_ear_line(double margin, double ear_offset);

}  // namespace kolvo::product
