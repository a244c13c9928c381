// The dividers of an organiser tray, cut with it: one full-width cross
// divider between each two bays, and the row dividers of each bay, a row that
// lines up across neighbouring bays cut as one board. The boards half-lap
// where they cross (the cross dividers slotted from the top, the row
// dividers from the bottom), stand on 15 mm tabs through the tray's bottom
// and seat a tab at each end that meets a wall in the wall's mortise.
//
// Millimetres. A board is drawn from its start (x = 0) along its length,
// y = 0 on the tray's bottom. A cross divider starts at the inside face of
// the long wall at y = t of the tray; a row divider at the left side's inside
// face, or t before the cross divider it starts at.
#pragma once

#include <vector>

#include "base/result.h"
#include "product/builders/joinery/stacking_edge.h"
#include "product/builders/kinds/tray.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/cut_list_entry.h"

namespace kolvo::product {

// The slots of `width` at each position (any order), those that overlap or
// touch (within 1e-9 mm) merged into one, each `depth` deep, ascending.
// StackingNotch::create's sentences.
Result<std::vector<StackingNotch>> merged_crossing_slots(std::vector<double> positions, double width, double depth);

// The cross dividers "cross_divider_{k}" for k = 1 … bays − 1, one of each,
// then the row-divider boards "row_divider_{a}" (or "row_divider_{a}_{b}"
// when the board runs from bay a to bay b), one per row they stand at. The
// first failing feature or outline sentence; nothing partial.
Result<std::vector<part::CutListEntry>> tray_extra_parts(const TrayLayout& layout);

// The dividers of the tray that `tray` (a part's tray section) describes.
Result<std::vector<part::CutListEntry>> tray_extra_parts(definition::EvalScope& scope, const definition::SpecTable& tray);

}  // namespace kolvo::product
