/*
 * Makes a rectangular panel with matching tabs on its left and right sides, and the two mates that
 * join those sides to slots. tabbed_rect_panel grows both sides from one row, and
 * tabbed_panel_mates describes the same sides through side_mate. The two share no state, so the
 * caller must give both the same width, height and tab depth.
 */
#include "product/builders/joinery/tabbed_panel.h"

#include <utility>

namespace kolvo::product {

using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

// Edges of Polygon::rect, counter-clockwise from the lower left corner.
constexpr std::size_t kRightEdge = 1;
constexpr std::size_t kLeftEdge = 3;

Result<TabSlotMate> side_mate(std::string_view tab_part, std::int32_t tab_copy, const MateSegment& tab_edge,
                              const MateEnd& slot, double clearance, double depth) {
  KOLVO_TRY(TabSlotMate mate,
            make_tab_slot_mate(MateKind::TabSlot, tab_part, tab_edge, slot.part, slot.segment, clearance, depth));
  // make_tab_slot_mate sets both copies to any, so the tab's copy is put in afterwards and the
  // mate checked a second time.
  return with_copies(mate, tab_copy, kAnyCopy);
}

}  // namespace

Result<PartGeometry> tabbed_rect_panel(std::string_view name, const TabbedPanelSpec& spec, double thickness,
                                       double tab_recess) {
  auto blank = geometry::Polygon::rect(0, 0, spec.width, spec.height);
  if (!blank) return fail(blank.error().text());
  // A 6 mm panel with a recess of 2 gets tabs 4 deep.
  const double depth = thickness - tab_recess;
  // The left edge runs downwards: its row counts from the far end, so both
  // sides carry their tabs at the same heights.
  KOLVO_TRY(geometry::Polygon left, build_tab_row(spec.row, *blank, kLeftEdge, true, depth));
  // The left edge must be done first: its new vertices come after index 3, so the right edge is
  // still index 1. Tabs on the right would push the left edge to a higher index.
  KOLVO_TRY(geometry::Polygon both, build_tab_row(spec.row, left, kRightEdge, false, depth));
  return PartGeometry(std::string(name), std::move(both), thickness);
}

Result<std::array<TabSlotMate, 2>> tabbed_panel_mates(double width, double height, std::string_view tab_part,
                                                      std::int32_t tab_copy, const MateEnd& right_slot,
                                                      const MateEnd& left_slot, double clearance, double depth) {
  using geometry::Point;
  KOLVO_TRY(TabSlotMate right, side_mate(tab_part, tab_copy, {Point{width, 0}, Point{width, height}}, right_slot,
                                         clearance, depth));
  // This edge is given upwards, against the outline's own direction, so both mates measure from
  // the lower edge as the row does. A height of 0 fails already at the right-hand mate.
  KOLVO_TRY(TabSlotMate left,
            side_mate(tab_part, tab_copy, {Point{0, 0}, Point{0, height}}, left_slot, clearance, depth));
  return std::array<TabSlotMate, 2>{std::move(right), std::move(left)};
}

}  // namespace kolvo::product
