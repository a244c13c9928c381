/*
 * Builds the cut list of a tray's dividers, cross dividers first and then one entry for each group
 * of equal row boards. Lengths, crossings and floor tabs come from the same functions that place
 * the slots in the bottom, so boards and panel match only while both keep using them. A cross
 * divider carries its slots on the top edge and its tabs on the bottom, while a row board carries
 * both on the bottom.
 */
#include "product/builders/kinds/tray_dividers.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kolvo::product {

using part::CutListEntry;
using part::PartGeometry;

namespace {

constexpr double kTouching = 1e-9;

// Replaces the tabs only at the ends asked for. The caller asks for one where the run meets an
// outer wall, so an end at a cross divider stays plain.
PanelEdges with_end_tabs(PanelEdges edges, const std::vector<StackingNotch>& tab, bool at_start, bool at_end) {
  if (at_start) edges.left_end = tab;
  if (at_end) edges.right_end = tab;
  return edges;
}

}  // namespace

// Sorts the centres, then grows one interval for as long as the next slot touches it. With width
// 3.2, centres 45 and 47 cover 43.4 to 46.6 and 45.4 to 48.6, which become one slot 5.2 wide at
// 46.
Result<std::vector<StackingNotch>> merged_crossing_slots(std::vector<double> positions, double width, double depth) {
  std::sort(positions.begin(), positions.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  std::vector<StackingNotch> slots;
  bool open = false;
  double lo = 0.0;
  double hi = 0.0;
  auto close = [&]() -> Status {
    if (!open) return ok();
    KOLVO_TRY(StackingNotch slot, StackingNotch::create((lo + hi) / 2, hi - lo, depth, false));
    slots.push_back(slot);
    return ok();
  };
  for (double p : positions) {
    const double start = p - width / 2;
    const double end = p + width / 2;
    if (open && start <= hi + kTouching) {
      hi = std::max(hi, end);
      continue;
    }
    KOLVO_TRY_STATUS(close());
    open = true;
    lo = start;
    hi = end;
  }
  // The last interval has no successor to close it. With no positions nothing is open, and the
  // list stays empty.
  KOLVO_TRY_STATUS(close());
  return slots;
}

Result<std::vector<CutListEntry>> tray_extra_parts(const TrayLayout& layout) {
  const double t = layout.t;
  const double h = layout.h;
  const double w = layout.inner_w;
  const std::vector<TrayRowRun> runs = row_divider_runs(layout);
  std::vector<CutListEntry> parts;
  // Leaves before the end tab is worked out, so a tray without dividers cannot fail on it.
  if (layout.bays < 2 && runs.empty()) return parts;
  KOLVO_TRY(std::vector<StackingNotch> end_tab, tray_end_tab(t, layout.fit, layout.cut.tab_recess, h));

  KOLVO_TRY(std::vector<StackingNotch> cross_tabs, floor_tabs(tray_cross_tabs(layout), t));
  for (std::uint64_t k = 1; k < layout.bays; ++k) {
    std::vector<double> rows;
    // Rows of both neighbouring bays cross this divider. Positions leave out the t of row_y
    // because the board starts at the wall's inside face: counts 2 and 3 over 90 give 45, 30 and
    // 60. A row found in both bays comes twice and is merged.
    for (std::uint64_t bay : {k - 1, k}) {
      const std::uint32_t n = layout.counts[bay];
      for (std::uint32_t j = 1; n > 1 && j < n; ++j) rows.push_back(w * j / n);
    }
    KOLVO_TRY(std::vector<StackingNotch> slots, merged_crossing_slots(std::move(rows), layout.slot_w, h / 2));
    KOLVO_TRY(geometry::Polygon outline,
              stacking_edge_profile(w, h, t, PanelEdges{cross_tabs, std::move(slots), end_tab, end_tab}));
    parts.push_back(CutListEntry{PartGeometry("cross_divider_" + std::to_string(k), std::move(outline), t), 1});
  }

  for (const TrayRowRun& run : runs) {
    const std::uint64_t a = run.start_bay;
    const std::uint64_t b = run.end_bay;
    const double length = tray_run_end(layout, b) - tray_run_start(layout, a);
    const std::vector<double> crossings = run_cross_positions(layout, a, b);
    std::vector<StackingNotch> bottom;
    if (!crossings.empty()) {
      // The test above keeps crossings.size() − 1 from wrapping round. The slots are h / 2 deep,
      // like the cross dividers', so together the two make up the full height.
      KOLVO_TRY(bottom, crossing_slots(crossings, layout.slot_w, h / 2, a > 0, crossings.size() - 1,
                                       b + 1 < layout.bays));
    }
    KOLVO_TRY(std::vector<StackingNotch> tabs,
              floor_tabs(row_divider_floor_tabs(t, layout.slot_w, length, crossings), t));
    // Tabs and slots share the bottom edge; row_divider_floor_tabs has already dropped the tabs
    // that would overlap a slot.
    bottom.insert(bottom.end(), tabs.begin(), tabs.end());
    const PanelEdges edges = with_end_tabs(PanelEdges{std::move(bottom), {}, {}, {}}, end_tab, a == 0,
                                           b + 1 == layout.bays);
    KOLVO_TRY(geometry::Polygon outline, stacking_edge_profile(length, h, t, edges));
    if (run.ys.empty()) return fail("quantity must be >= 1, got 0");
    const std::string name = a == b ? "row_divider_" + std::to_string(a)
                                    : "row_divider_" + std::to_string(a) + "_" + std::to_string(b);
    // Clamped so that the narrowing to 32 bits cannot wrap round.
    const auto quantity = static_cast<std::uint32_t>(
        std::min<std::size_t>(run.ys.size(), std::numeric_limits<std::uint32_t>::max()));
    parts.push_back(CutListEntry{PartGeometry(name, std::move(outline), t), quantity});
  }
  return parts;
}

Result<std::vector<CutListEntry>> tray_extra_parts(definition::EvalScope& scope, const definition::SpecTable& tray) {
  KOLVO_TRY(TrayLayout layout, tray_layout(scope, tray));
  return tray_extra_parts(layout);
}

}  // namespace kolvo::product
