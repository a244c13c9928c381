// A rectangle tabbed up each side between two slotted parts (a floor between
// walls) and its two mates; callers cut the slots from the same row.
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
  PositionRow row;     // tab centres up from the lower edge
  double width = 0.0;  // mm
  double height = 0.0;
};

// Tabs thickness − recess deep, both sides alike (a recess over the thickness
// cuts notches). Fails with the rectangle's or the tab row's message.
Result<part::PartGeometry> tabbed_rect_panel(std::string_view name, const TabbedPanelSpec& spec, double thickness,
                                       double tab_recess);

struct MateEnd {
  std::string part;
  MateSegment segment;
};

// Right, then left: sides (width, 0)-(width, height) and (0, 0)-(0, height)
// into the slot lines, for copy `tab_copy` (kAnyCopy for any) and any slot
// copy. Fails with the first failing mate's message.
Result<std::array<part::TabSlotMate, 2>> tabbed_panel_mates(double width, double height, std::string_view tab_part,
                                                      std::int32_t tab_copy, const MateEnd& right_slot,
                                                      const MateEnd& left_slot, double clearance, double depth);

}  // namespace kolvo::product
