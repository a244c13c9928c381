// Assembly numbers: the parts of an item numbered in the order in which the
// fitting steps first use them, each number placed on the tabs of one of the
// part's tab-in-slot joints, inside the band along the tab edge as wide as
// the board that takes the tabs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "product/builders/joinery/tab_row.h"
#include "part/cut_list_entry.h"
#include "part/number_label.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

struct CopyName {
  std::string base;
  std::optional<std::uint64_t> copy;
  friend bool operator==(const CopyName&, const CopyName&) = default;
};

// A fitting step's name as a cut-list part and a copy: "shelf_2" is copy 2 of
// shelf unless shelf_2 is itself a cut-list name; a name without digits after
// its last underscore, or with too many to fit 64 bits, stays whole.
CopyName split_copy_suffix(const std::vector<part::CutListEntry>& cut_list, std::string_view name);

// The normal of the segment on the side where the outline holds less area
// within 1 mm: the side the tabs stand out on, not the solid board. The left
// normal (-dy, dx) on a tie. Fails with the band rectangle's or the clip
// engine's message (a zero-length segment).
Result<geometry::Point> joint_band_side(const geometry::Polygon& outline, const Segment& edge);

// The outline within `width` of the segment on the side of `normal` (a unit
// normal of it), in the band's frame: x along the segment from its first
// point, y along the normal.
Result<geometry::PolygonSet> joint_band(const geometry::Polygon& outline, const Segment& edge, geometry::Point normal,
                                        double width);

// The labels in number order, 1 first. A part cut more than once and used in
// more than one step gets one label per copy named with a suffix; a part that
// no TabSlot mate can carry a readable number (1.5 mm) on gets none and uses
// no number. Fails with the clip engine's or a rectangle's message.
Result<std::vector<part::NumberLabel>> assembly_order_labels(const std::vector<part::CutListEntry>& cut_list,
                                                       const std::vector<part::TabSlotMate>& mates,
                                                       const std::vector<std::vector<std::string>>& fitting_steps);

}  // namespace kolvo::product
