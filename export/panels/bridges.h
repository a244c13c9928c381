// Bridges, tabs across the single cutter path between neighbouring pieces, so
// a piece with no stock in reach can hang on a held neighbour; and which
// pieces a chain of stock tabs and bridges holds, handed on smallest first.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "export/panels/tab_sites.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// Every pair (i, j), i < j, in that order: the bridges of facing straight
// edges across a gap of at most 2 d (`facing_edge_contacts`), piece_a = i.
// With `arrays` each run of bridges between one pair is thinned to the two
// whose sites on piece a lie farthest apart. `box_pretest` skips pairs whose
// boxes are too far apart to face (never a bridge); off only so that tests can
// compare the two.
std::vector<Bridge> board_bridges(std::span<const part::PartGeometry> pieces, double d, bool arrays,
                                  bool box_pretest = true);

struct HeldPieces {
  std::vector<bool> held;  // per piece: in the stock's set of the held forest
  std::vector<std::size_t> held_order;  // by ascending goal bounds area, stable
};

// Records into `chosen` (one list per piece) the bridges that join pieces to
// the stock: without `arrays` only those that join two sets not yet joined, in
// list order; with it every bridge within the stock's set.
HeldPieces connect_held_pieces(const std::vector<Bridge>& bridges, std::vector<std::vector<TabSite>>& chosen,
                               const std::vector<TabGoal>& goals, bool arrays);

// Ascending goal bounds area (W x H) in IEEE 754 total order; stable.
void sort_pieces_by_bounds_area(std::vector<std::size_t>& indices, const std::vector<TabGoal>& goals);

}  // namespace kolvo::exporting
