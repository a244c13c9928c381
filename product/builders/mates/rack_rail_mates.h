// The joints of a four-post rack's shelf rail: the ledge along the web's foot
// and an ear up each end of the web, all three finger joints. Millimetres in
// each part's flat frame: on the web x runs front to back and y up from its
// foot, on the ledge x front to back, on an ear x from its outer end.
#pragma once

#include "product/builders/mates/mate_answer.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a rack_rail section; then the three mates web →
// ledge, web → ear copy 0, web → ear copy 1 (the ear mates fix the slot's side
// on the right of its line), from the first such part's layout. The parts
// "web", "ledge" and "ear" are the rail's own names and are not looked up.
// Fails with the layout's or a mate check's sentence.
MateAnswer rack_rail_mates(definition::EvalScope& scope);

// Where the web's end meets an ear, along the ear from its outer end: the
// screw slot's inset from the ear's edge, kept at least 1 mm from the ear's
// outer material, plus half the slot (at most 10 mm long) and 6 mm of web.
double rack_rail_ear_line(double margin, double ear_offset);

}  // namespace kolvo::product
