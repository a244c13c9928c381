// The joints of a cantilever rack shelf: the deck tabbed into the face (or
// fingered into its opening's floor when the face is notched), each side
// taking the deck and hooked onto the face and, with a back, onto the back,
// the deck tabbed into the back; a box standing on the deck adds its own
// mates and its side standing on the deck.
#pragma once

#include <array>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Declines unless a part has a rack_cantilever section; then, from the first
// such part's layout, with its prefix on every shelf part's name: deck into
// face; for side 0 then side 1, deck into side, side onto face (and onto the
// back, with one); deck into back; then, for a definition with walls, the
// general producer's mates and the box's side on the deck. Fails with the
// part's name and " is not part of a cantilever shelf", the layout's, the
// opening's, a hook's or a mate check's sentence, the general producer's, or
// "a shelf with a box names the box's side".
MateAnswer rack_cantilever_mates(definition::EvalScope& scope);

// The slide that seats a side's hooked foot grown at the line's first point,
// as the motion of its mate: (0, 0, slide x, slide y, 0, 0).
Result<std::array<double, 6>> cantilever_hook_drop(const CantileverLayout& layout, const MateSegment& line);

}  // namespace kolvo::product
