// A cantilever shelf's joints: the deck tabbed into the face (fingered into a
// notched face's opening floor), sides taking the deck and hooked onto face
// and back, the deck into the back; a box on the deck adds its mates and its side.
#pragma once

#include <array>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines without a rack_cantilever section; else from the first one's
// layout, its prefix on every shelf part: deck into face; per side, deck into
// side, side onto face (and back); deck into back; with walls, the general
// producer's mates and the box's side on the deck. Fails with the part's name
// and " is not part of a cantilever shelf", the layout's, opening's, a hook's,
// a mate check's or the general producer's sentence, or "a shelf with a box names the box's side".
MateAnswer rack_cantilever_mates(definition::EvalScope& scope);

// For a foot at the line's first point, as mate motion (0, 0, slide x, slide y, 0, 0).
Result<std::array<double, 6>> cantilever_hook_drop(const CantileverLayout& layout, const MateSegment& line);

}  // namespace kolvo::product
