#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tabbed_panel.h"

namespace kolvo::product {
namespace tab_rows_test {

using geometry::Point;
using geometry::Polygon;
using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;
using part::kAnyCopy;

Polygon rect(double w, double h) { return Polygon::rect(0, 0, w, h).value(); }

// The x of the vertices inserted on a bottom edge (from the second vertex on,
// while y differs from the top).
std::vector<double> bottom_xs(const Polygon& p) {
  std::vector<double> xs;
  for (std::size_t i = 1; i < p.size() && p.vertices()[i].y <= 0; ++i) xs.push_back(p.vertices()[i].x);
  return xs;
}

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST(BuildTabRow, CentredTabsFromEitherEnd) {
  const PositionRow row{{10, 30}, 10};
  Polygon near = build_tab_row(row, rect(100, 20), 0, false, 2).value();
  expect_near_all(bottom_xs(near), {5, 5, 15, 15, 25, 25, 35, 35, 100});
  // Counted from the far end the intervals are (65, 75) and (85, 95), still
  // in increasing order along the edge.
  Polygon far = build_tab_row(row, rect(100, 20), 0, true, 2).value();
  expect_near_all(bottom_xs(far), {65, 65, 75, 75, 85, 85, 95, 95, 100});
  // An empty row keeps the vertices; an index out of range fails in the tabs.
  EXPECT_EQ(build_tab_row({}, rect(100, 20), 0, true, 2).value().vertices(), rect(100, 20).vertices());
  EXPECT_EQ(build_tab_row(row, rect(100, 20), 7, true, 2).error().message, "no edge 7 in an outline of 4 vertices");
}

PartGeometry blank() { return PartGeometry("face", rect(200, 100), 6); }

TEST(CutSlot, CornersTurnWithTheAngle) {
  PartGeometry flat = cut_slot(blank(), {50, 50}, 10, 4, 0).value();
  ASSERT_EQ(flat.holes.size(), 1u);
  EXPECT_EQ(flat.holes[0].vertices(), (std::vector<Point>{{45, 48}, {55, 48}, {55, 52}, {45, 52}}));
  EXPECT_EQ(flat.glyph_tokens, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(flat.holes_groups, (std::vector<std::string>{""}));
  EXPECT_GT(flat.holes[0].signed_area(), 0);
  // A quarter turn stands the width along y.
  const PartGeometry turned = cut_slot(blank(), {50, 50}, 10, 4, std::numbers::pi / 2).value();
  const auto& upright = turned.holes[0].bounds();
  EXPECT_NEAR(upright.max_x - upright.min_x, 4, 1e-12);
  EXPECT_NEAR(upright.max_y - upright.min_y, 10, 1e-12);
  for (auto [w, h] : {std::pair{0.0, 4.0}, {10.0, -1.0}, {NAN, 4.0}}) {
    EXPECT_EQ(cut_slot(blank(), {50, 50}, w, h, 0).error().message, "slot width and height must be > 0");
  }
  // A cut-out is a plain hole.
  PartGeometry cut = add_cutout(blank(), rect(5, 5));
  EXPECT_EQ(cut.glyph_tokens, (std::vector<std::uint8_t>{0}));
}

TEST(CutSlots, AlongALineAndIntoAnEdge) {
  const PositionRow row{{20, 60}, 8};
  // A line up the face at x = 100: slots 8 + 2 long along it, 6 across.
  PartGeometry lined = cut_slots_along_line(blank(), row, {Point{100, 10}, Point{100, 90}}, 2, 6).value();
  ASSERT_EQ(lined.holes.size(), 2u);
  const auto& first = lined.holes[0].bounds();
  EXPECT_NEAR(first.min_x, 97, 1e-12);
  EXPECT_NEAR(first.max_x, 103, 1e-12);
  EXPECT_NEAR(first.min_y, 25, 1e-12);
  EXPECT_NEAR(first.max_y, 35, 1e-12);
  // The bottom edge: with no extra height the slot's outer side lies on it.
  PartGeometry edged = cut_slots_along_edge(blank(), row, {Point{0, 0}, Point{200, 0}}, 0, 0, 6).value();
  const auto& notch = edged.holes[1].bounds();
  EXPECT_NEAR(notch.min_y, 0, 1e-12);
  EXPECT_NEAR(notch.max_y, 6, 1e-12);
  EXPECT_NEAR(notch.min_x, 56, 1e-12);
  // Extra height reaches half of it outside.
  const PartGeometry deeper = cut_slots_along_edge(blank(), row, {Point{0, 0}, Point{200, 0}}, 0, 2, 6).value();
  EXPECT_NEAR(deeper.holes[0].bounds().min_y, -1, 1e-12);
  // An empty row leaves the part as it was.
  EXPECT_EQ(cut_slots_along_line(blank(), {}, {Point{1, 1}, Point{1, 1}}, 2, 6).value(), blank());
  // Positions on a line of no length have no direction to go in.
  const std::array<Point, 2> point{Point{5, 5}, Point{5, 5}};
  EXPECT_EQ(cut_slots_along_line(blank(), row, point, 2, 6).error().message, "slots need a line of positive length");
  EXPECT_EQ(cut_slots_along_edge(blank(), row, point, 2, 0, 6).error().message,
            "slots need a line of positive length");
  // The first failing slot ends the row.
  EXPECT_EQ(cut_slots_along_line(blank(), row, {Point{0, 0}, Point{1, 0}}, 2, 0).error().message,
            "slot width and height must be > 0");
}

TEST(PlaceStretchOnEdge, ReachAndEnds) {
  const std::array<Point, 2> edge{Point{0, 0}, Point{0, 100}};
  auto stretch = place_stretch_on_edge(edge, 30, 10).value();
  EXPECT_EQ(stretch[0], (Point{0, 20}));
  EXPECT_EQ(stretch[1], (Point{0, 40}));
  EXPECT_TRUE(place_stretch_on_edge(edge, 90, 10).has_value());  // ends exactly at the end
  EXPECT_TRUE(place_stretch_on_edge(edge, 90 + 5e-8, 10).has_value());
  EXPECT_EQ(place_stretch_on_edge(edge, 90 + 2e-7, 10).error().message,
            "a stretch of 10 each way about 90.0000002 leaves this 100 mm edge");
  EXPECT_EQ(place_stretch_on_edge(edge, 5, 6).error().message, "a stretch of 6 each way about 5 leaves this 100 mm edge");
  // The reach is checked before the edge is measured.
  const std::array<Point, 2> point{Point{3, 3}, Point{3, 3}};
  EXPECT_EQ(place_stretch_on_edge(point, 0, 0).error().message, "reach must be > 0, got 0");
  EXPECT_EQ(place_stretch_on_edge(point, 0, -2).error().message, "reach must be > 0, got -2");
  EXPECT_EQ(place_stretch_on_edge(point, 0, NAN).error().message, "reach must be > 0, got NaN");
  // A reach inside the tolerance of a point would divide by its zero length.
  EXPECT_EQ(place_stretch_on_edge(point, 0, 1e-10).error().message, "a stretch needs an edge of positive length");
}

struct PitchCase {
  double length, margin, inset;
  PitchSpec spec;
  std::vector<double> positions;
  double width;
};

TEST(PitchedPositions, WorkedRows) {
  const PitchCase cases[] = {
      // s = 90, three features of 15.
      {100, 5, 0, {20, 30, 0, 0}, {12.5, 50, 87.5}, 15},
      // 15 < 16: two features, their width 22.5 kept over max_width.
      {100, 5, 0, {20, 30, 16, 0}, {16.25, 83.75}, 22.5},
      // min_width above s / 4: one feature as wide as the stretch.
      {100, 5, 0, {20, 30, 23, 0}, {50}, 90},
      // A negative inset is ignored; a negative margin widens the stretch.
      {100, 5, -7, {20, 30, 0, 0}, {12.5, 50, 87.5}, 15},
      {100, -5, 0, {20, 55, 0, 0}, {5, 95}, 20},
      // The dice tower's use: the pitch equal to the stretch, at least four.
      {100, 0, 10, {9, 80, 0, 4}, {14.5, 14.5 + 71.0 / 3, 14.5 + 142.0 / 3, 85.5}, 9},
      // Fewer than two: one feature of half the stretch, clamped.
      {100, 0, 0, {30, 300, 0, 0}, {50}, 30},
      // A count of millions lowered to the widest that holds min_width.
      {1e6, 0, 0, {20, 0.001, 1e5, 0}, {5e4, 2.75e5, 5e5, 7.25e5, 9.5e5}, 1e5},
  };
  for (const PitchCase& c : cases) {
    PositionRow row = pitched_positions(c.length, c.margin, c.inset, c.spec).value();
    EXPECT_NEAR(row.width, c.width, 1e-9) << c.length << " " << c.spec.min_width;
    expect_near_all(row.positions, c.positions);
  }
  EXPECT_EQ(pitched_positions(100, 0, 0, {20, 0, 0, 0}).error().message, "targetPitch must be > 0, got 0");
  EXPECT_EQ(pitched_positions(100, 0, 0, {20, NAN, 0, 0}).error().message, "targetPitch must be > 0, got NaN");
}

TEST(TabbedRectPanel, TabsAtTheSameHeightsOnBothSides) {
  const TabbedPanelSpec spec{{{20, 60}, 10}, 50, 100};
  PartGeometry panel = tabbed_rect_panel("floor", spec, 6, 1).value();
  EXPECT_EQ(panel.name, "floor");
  EXPECT_EQ(panel.thickness, 6);
  EXPECT_TRUE(panel.holes.empty());
  std::vector<double> right, left;
  for (Point v : panel.outline.vertices()) {
    if (v.x == 55) right.push_back(v.y);
    if (v.x == -5) left.push_back(v.y);
  }
  std::sort(right.begin(), right.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(right, (std::vector<double>{15, 25, 55, 65}));
  EXPECT_EQ(left, right);
  EXPECT_DOUBLE_EQ(panel.outline.signed_area(), 5000 + 4 * 10 * 5);
  // A recess over the thickness cuts notches instead.
  EXPECT_DOUBLE_EQ(tabbed_rect_panel("floor", spec, 6, 8).value().outline.signed_area(), 5000 - 4 * 10 * 2);
  EXPECT_FALSE(tabbed_rect_panel("floor", {{}, 0, 100}, 6, 1).has_value());
}

TEST(TabbedPanelMates, RightThenLeftForOneCopy) {
  const MateEnd right{"wall_r", {Point{0, 0}, Point{0, 100}}};
  const MateEnd left{"wall_l", {Point{10, 0}, Point{10, 100}}};
  auto mates = tabbed_panel_mates(50, 100, "floor", 2, right, left, 0.2, 5).value();
  EXPECT_EQ(mates[0].slotPart, "wall_r");
  EXPECT_EQ(mates[0].tabEdge, (std::array<Point, 2>{Point{50, 0}, Point{50, 100}}));
  EXPECT_EQ(mates[1].slotPart, "wall_l");
  EXPECT_EQ(mates[1].tabEdge, (std::array<Point, 2>{Point{0, 0}, Point{0, 100}}));
  for (const TabSlotMate& mate : mates) {
    EXPECT_EQ(mate.kind, MateKind::TabSlot);
    EXPECT_EQ(mate.tabCopy, 2);
    EXPECT_EQ(mate.slotCopy, kAnyCopy);
    EXPECT_EQ(mate.depth, 5);
  }
  // The left slot's zero-length line fails after the right mate was made.
  const MateEnd flat{"wall_l", {Point{10, 0}, Point{10, 0}}};
  EXPECT_EQ(tabbed_panel_mates(50, 100, "floor", 2, right, flat, 0.2, 5).error().message,
            "slotLine must have positive length");
  EXPECT_EQ(tabbed_panel_mates(50, 100, "floor", -2, right, left, 0.2, 5).error().message,
            "tabCopy must be a copy index or ANY, got -2");
}

}  // namespace
}  // namespace kolvo::product
