// Assembly numbers: parts numbered in the order fitting steps first use them,
// each placed on one tab-in-slot joint's tabs, in the band along the tab edge
// as wide as the board taking them.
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

// "shelf_2" is copy 2 of shelf unless shelf_2 is a cut-list name; a name
// without digits after its last underscore, or too many for 64 bits, stays whole.
CopyName split_copy_suffix(const std::vector<part::CutListEntry>& cut_list, std::string_view name);

// The normal toward less outline area within 1 mm (the tabs' side, not the
// board); left normal (-dy, dx) on a tie. Fails with the band rectangle's or
// clip engine's message (a zero-length segment).
Result<geometry::Point> joint_band_side(const geometry::Polygon& outline, const Segment& edge);

// Within `width` on the side of unit `normal`; x along the segment from its
// first point, y along the normal.
Result<geometry::PolygonSet> joint_band(const geometry::Polygon& outline, const Segment& edge, geometry::Point normal,
                                        double width);

// In number order from 1. A part cut more than once and used in several steps
// gets a label per suffixed copy; one no TabSlot mate can carry a readable
// (1.5 mm) number on gets none and uses no number. Fails with the clip engine's
// or a rectangle's message.
Result<std::vector<part::NumberLabel>> assembly_order_labels(const std::vector<part::CutListEntry>& cut_list,
                                                       const std::vector<part::TabSlotMate>& mates,
                                                       const std::vector<std::vector<std::string>>& fitting_steps);

}  // namespace kolvo::product
