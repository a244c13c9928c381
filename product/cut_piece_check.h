// The last word on every piece a product hands out: a laser or router must be
// able to cut it as drawn. A piece passes when its outline and holes are
// finite closed rings without a zero-length edge, no ring crosses or touches
// itself or another, every hole lies inside the outline and outside every
// other hole, material is left, and every engraving, score line and pocket
// (the back face's included) lies on the part and off its holes: no mark
// crosses a cut line or lies in a hole, and no solid engraved area covers a
// hole (a pocket may hold holes: a counterbore, a pocketed face's cut-throughs).
//
// Arcs are judged by chords at most 0.01 mm from the arc, so rings closer
// than that count as touching. Cost: the cut rings' edges in a uniform grid,
// each edge met against its cells' edges, then a gridded point test per hole
// and per mark; about linear in the piece's vertices for ordinary pieces.
#pragma once

#include <vector>

#include "base/result.h"
#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Passes, or fails with a sentence naming the part and what is wrong with it
// ("The part \"cheek\" cannot be cut: a hole runs over its edge. …").
Status check_cut_piece(const part::PartGeometry& piece);

// Every piece of a cut list, in order; the first failure is the answer.
Status check_cut_pieces(const std::vector<part::CutListEntry>& pieces);

}  // namespace kolvo::product
