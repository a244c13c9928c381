/*
 * Cuts the bin's flat pieces from a finished StackableBinLayout: a builder draws an outline from
 * the layout's sizes, adds its tabs, slots or engraved lines, and hands any failure to its caller.
 * The pieces are made separately yet have to fit together, so they lean on shared numbers: bottom
 * and back ask bin_tab_row for the same row, and the bottom's side tabs come from
 * bin_clip_positions. Nothing is kept between calls.
 */
#include "product/builders/kinds/stackable_bin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/numeric.h"
#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/joinery/tabbed_panel.h"
#include "definition/kind_records/linspace.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;

constexpr double kTabPitch = 40.0;
constexpr double kLongestTab = 15.0;
constexpr double kTabCornerRadius = 2.0;
constexpr double kSqrt2 = 1.4142135623730951;

double tab_depth(const StackableBinLayout& layout) { return layout.t - layout.cut.tab_recess; }

// The notch at each top corner of the back takes a clip's leg: its depth and
// width from the stock and the slide gap.
struct BackNotch {
  double below_top = 0.0;  // f, the notch's floor
  double width = 0.0;      // k
};

BackNotch back_notch(const StackableBinLayout& layout, double height) {
  const double g = slide_gap(layout.cut);
  // With t = 3 and a slide gap of 0.2, the floor lies 7.2 below the back's top and the notch is
  // 5.3 wide.
  return BackNotch{height - (layout.t + 4 + g), 1.5 * g + 5};
}

}  // namespace

Result<std::string> stackable_bin_part_role(const definition::SpecTable& section) {
  const definition::TomlValue* role = section.arg("role");
  if (role == nullptr || !role->is_string()) return fail("a stackable bin part has a role");
  return role->as_string();
}

Result<PositionRow> bin_tab_row(double from, double to) {
  const double span = to - from;
  const std::int32_t n = std::max(saturating_cast<std::int32_t>(round_half_away(span / kTabPitch)), std::int32_t{1});
  // n tabs with n − 1 equal gaps make 2n − 1 shares. Two or more tabs need a span of at least
  // 20(2n − 1), so the 15 mm cap decides there; a span of 200 gives 5 tabs of 15. The share
  // decides only for a lone tab on a span under 15.
  const double length = std::fmin(span / (2.0 * n - 1), kLongestTab);
  KOLVO_TRY(std::vector<double> positions, definition::linspace(from + length / 2, to - length / 2, n));
  return PositionRow{std::move(positions), length};
}

std::array<TabRow, 4> stackable_bin_bottom_edges(const StackableBinLayout& layout) {
  const double across = layout.w - 2 * layout.t;
  const double d = layout.d;
  const double depth = tab_depth(layout);
  const std::vector<double> positions = bin_clip_positions(layout);
  TabRow right{{}, Point{across, 0}, Point{across, d}, Point{1, 0}};
  // This edge runs from back to front, so a tab at depth p sits d − p along it.
  TabRow left{{}, Point{0, d}, Point{0, 0}, Point{-1, 0}};
  for (double p : positions) right.tabs.push_back({p, depth});
  std::vector<double> from_back;
  for (double p : positions) from_back.push_back(d - p);
  // Mirroring reverses the order: with d = 200, tabs at 7.65 and 192.3 become 192.35 and 7.7,
  // which sorting puts back in ascending order.
  std::sort(from_back.begin(), from_back.end());
  for (double at : from_back) left.tabs.push_back({at, depth});
  return {TabRow{{}, Point{0, 0}, Point{across, 0}, Point{0, -1}}, std::move(right),
          TabRow{{}, Point{across, d}, Point{0, d}, Point{0, 1}}, std::move(left)};
}

Result<PartGeometry> stackable_bin_bottom(const StackableBinLayout& layout) {
  const std::array<TabRow, 4> edges = stackable_bin_bottom_edges(layout);
  KOLVO_TRY(Polygon outline, rounded_outline(edges, layout.tab_len, kTabCornerRadius));
  PartGeometry bottom("bottom", std::move(outline), layout.t);
  const double across = layout.w - 2 * layout.t;
  const double margin = layout.cut_web + layout.joint_play;
  // The back's bottom edge uses the same width and margin, so its tabs get this very row; change
  // both together or the tabs miss their mortises.
  KOLVO_TRY(PositionRow row, bin_tab_row(margin, across - margin));
  // Leaves one cut_web of stock between the mortises and the bottom's back edge.
  const double y = layout.d - layout.cut_web - layout.slot_width / 2;
  return cut_slots_along_line(std::move(bottom), row, Segment{Point{across, y}, Point{0, y}}, layout.joint_gap,
                              layout.slot_width);
}

Result<PartGeometry> stackable_bin_back(const StackableBinLayout& layout) {
  const double height = layout.h - layout.floor;
  const double b = layout.w - 2 * layout.t;
  const BackNotch notch = back_notch(layout, height);
  const double f = notch.below_top;
  const double k = notch.width;
  std::vector<Point> points;
  if (layout.back_notches) {
    points = {{0, 0}, {b, 0}, {b, f}, {b - k, f}, {b - k, height}, {k, height}, {k, f}, {0, f}};
  } else {
    points = {{0, 0}, {b, 0}, {b, height}, {0, height}};
  }
  auto made = Polygon::create(std::move(points));
  if (!made) return fail(made.error().to_error());
  Polygon outline = std::move(made).value();
  // In both outlines the last edge is the left one, closing the polygon down to (0, 0). Tabs are
  // added from the highest edge index to the lowest, so points gained by one edge do not shift the
  // index of the next.
  const std::size_t left_edge = outline.size() - 1;
  const double margin = layout.cut_web + layout.joint_play;
  // With notches the side edges end at the notch floor, so the rows have to end below it too.
  const double top = layout.back_notches ? f : height;
  const double depth = tab_depth(layout);
  KOLVO_TRY(PositionRow side_row, bin_tab_row(margin, top - margin));
  // The left edge runs down: its row is measured from its lower end.
  KOLVO_TRY(outline, build_tab_row(side_row, outline, left_edge, true, depth));
  KOLVO_TRY(outline, build_tab_row(side_row, outline, 1, false, depth));
  KOLVO_TRY(PositionRow bottom_row, bin_tab_row(margin, b - margin));
  KOLVO_TRY(outline, build_tab_row(bottom_row, outline, 0, false, depth));
  PartGeometry back("back", std::move(outline), layout.t);
  if (!layout.back_notches) return back;
  return part::append_lines(std::move(back), {EdgeMark{{b, f}, {b - k, f}},
                                        EdgeMark{{b - k, f}, {b - k, height}},
                                        EdgeMark{{k, height}, {k, f}},
                                        EdgeMark{{k, f}, {0, f}}});
}

Result<PartGeometry> stackable_bin_retainer(const StackableBinLayout& layout) {
  // A 45° slope is √2 times its rise: an inside height of 100 with front = 0.4 rises 40 and
  // measures about 56.57. retainer_line uses the same product for the line on the sides, so the
  // two have to stay equal.
  const double length = (layout.h - layout.floor) * layout.front * kSqrt2;
  const PitchSpec pitch{kLongestTab, kTabPitch, layout.t + 4, 2};
  KOLVO_TRY(PositionRow row, pitched_positions(length, layout.cut_web, layout.joint_gap, pitch));
  return tabbed_rect_panel("retainer", TabbedPanelSpec{std::move(row), layout.w - 2 * layout.t, length}, layout.t,
                           layout.cut.tab_recess);
}

MarkBox stackable_bin_mark_box(const StackableBinLayout& layout) {
  const double across = layout.w - 2 * layout.t;
  const double height = std::fmin(0.4 * (layout.d - layout.t), 20.0);
  // The second value is the middle of the depth less one thickness, raised by half the box height.
  // With d = 150 and t = 3 the height is capped at 20 and the value is 73.5 + 10 = 83.5.
  return MarkBox{across / 2, (layout.d - layout.t) / 2 + height / 2, std::fmin(0.8 * across, 100.0), height};
}

Result<std::optional<mark_base::ArtRecord>> stackable_bin_maker_mark(const StackableBinLayout& layout,
                                                                const mark_base::Settings& settings) {
  return kind_maker_mark(stackable_bin_mark_box(layout), settings);
}

}  // namespace kolvo::product
