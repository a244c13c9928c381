// The jig that holds a glued box square: two long and two cross bars notched
// into each other as a #, lying across the walls' top edges, the long bars
// straddling the second wall. The long bar's notch line runs 5 boards up its
// face, the cross bar's along its foot; each bar reaches 6 mm past the box at
// both ends. Millimetres in each part's flat frame.
#pragma once

#include "base/result.h"
#include "product/builders/assembly_grid.h"
#include "product/builders/mates/mate_answer.h"

namespace kolvo::product {

// Four notch-into-notch mates where the bars cross (cross bar p outer, long
// position k inner, long copy p into cross copy k), then the two long bars
// over copy 1 of the wall part. Fails with the stretch's or a mate check's
// sentence.
Result<Mates> assembly_grid_mates(const AssemblyGrid& grid);

}  // namespace kolvo::product
