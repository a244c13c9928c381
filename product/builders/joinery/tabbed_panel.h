// A plain rectangle with one row of tabs up each side, which stands between
// two parts whose slots take the tabs (a floor between two walls), and the two
// mates that hold it there. The row is the one the callers cut the slots from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct TabbedPanelSpec {
  PositionRow row;     // tab centres measured up from the lower edge, and the tab width
  double width = 0.0;  // mm
  double height = 0.0;
};

// The panel, its tabs thickness − recess deep on both sides at the same
// heights (a recess over the thickness cuts notches instead). Fails with the
// rectangle's or the tab row's message.
Result<part::PartGeometry> tabbed_rect_panel(std::string_view name, const TabbedPanelSpec& spec, double thickness,
                                       double tab_recess);

// The part on one side of a mate: its name and its edge or line.
struct MateEnd {
  std::string part;
  MateSegment segment;
};

// The right-hand mate, then the left: the panel's sides (width, 0)-(width,
// height) and (0, 0)-(0, height) into the slot lines, for copy `tab_copy` of
// the panel (kAnyCopy for any) and any copy of the slot parts. The first
// failing mate's message is the result.
Result<std::array<part::TabSlotMate, 2>> tabbed_panel_mates(double width, double height, std::string_view tab_part,
                                                      std::int32_t tab_copy, const MateEnd& right_slot,
                                                      const MateEnd& left_slot, double clearance, double depth);

}  // namespace kolvo::product
