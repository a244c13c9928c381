// An organiser tray's dividers: a cross divider between each two bays and
// each bay's rows, a row lined up across bays cut as one board. Crossings
// half-lap (cross slotted from the top, rows from the bottom); boards stand on
// 15 mm tabs through the bottom and seat end tabs in the walls' mortises.
// Millimetres, x along the board from its start, y = 0 on the bottom. A cross
// divider starts at the inside face of the long wall at tray y = t; a row
// divider at the left side's inside face, or t before its cross divider.
#pragma once

#include <vector>

#include "base/result.h"
#include "product/builders/joinery/stacking_edge.h"
#include "product/builders/kinds/tray.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/cut_list_entry.h"

namespace kolvo::product {

// Positions in any order; slots touching within 1e-9 mm merge; ascending.
// Fails with StackingNotch::create's sentences.
Result<std::vector<StackingNotch>> merged_crossing_slots(std::vector<double> positions, double width, double depth);

// "cross_divider_{k}" for k = 1 … bays − 1, then "row_divider_{a}" (or
// "row_divider_{a}_{b}" from bay a to b), one per row. Fails with the first
// feature or outline sentence; nothing partial.
Result<std::vector<part::CutListEntry>> tray_extra_parts(const TrayLayout& layout);

// `tray` is a part's tray section.
Result<std::vector<part::CutListEntry>> tray_extra_parts(definition::EvalScope& scope, const definition::SpecTable& tray);

}  // namespace kolvo::product
