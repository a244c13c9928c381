// The squaring jig: long and cross bars notched as a # across the walls' tops,
// the long bars straddling the second wall. Notch lines: 5 boards up the long
// bar's face, along the cross bar's foot; bars reach 6 mm past the box. Mm.
#pragma once

#include "base/result.h"
#include "product/builders/assembly_grid.h"
#include "product/builders/mates/mate_answer.h"

namespace kolvo::product {

// Four crossing mates (cross bar p outer, long position k inner, long copy p
// into cross copy k), then the long bars over wall copy 1. Fails with the
// stretch's or a mate check's sentence.
Result<Mates> assembly_grid_mates(const AssemblyGrid& grid);

}  // namespace kolvo::product
