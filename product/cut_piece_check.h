// The last word on every piece a product hands out: a laser or router must be
// able to cut it as drawn. Outline and holes must be finite closed rings with
// no zero-length edge, no ring may cross or touch itself or another, holes lie
// inside the outline and outside each other, material is left, and every
// engraving, score and pocket (back face included) lies on the part and off
// its holes; no solid engraved area covers a hole (a pocket may hold holes:
// a counterbore, a pocketed face's cut-throughs).
//
// Arcs are judged by chords within 0.01 mm, so rings closer than that touch.
// Cost: about linear in the piece's vertices (edges in a uniform grid, met
// against their cells' edges; a gridded point test per hole and mark).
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
