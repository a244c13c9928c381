// The item's mates as the defined product gathers them: the order of the
// families, the divider grid, tray, divider tray and prism mates worked out
// from their layouts, the joint tab marks and the engraved assembly numbers.
#include "product/builders/mates/item_mates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "product/builders/joinery/finger_box.h"
#include "product/builders/mates/assembly_number.h"
#include "product/builders/mates/bin_mates.h"
#include "product/builders/mates/joint_tab_marks.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/mates/tray_mates.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/pocket_stand_builder.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/kinds/stackable_bin.h"
#include "product/builders/kinds/tray.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {
namespace item_mates_test {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::Line2;
using part::MateKind;
using part::NumberLabel;
using part::PartGeometry;
using part::TabSlotMate;
using testing::expected_mate;
using testing::KindFixture;
using testing::num;

definition::CutParams router(double t, double fit) { return definition::CutParams{t, 0, 0.2, 1.0, fit, 1.6375, false}; }

// ---- Divider grid ----

constexpr std::string_view kGrid = R"(
[parts.divider_long]
divider = { role = "long", length = "L", width = "W", height = "H", x = "X", y = "Y" }
[parts.divider_cross]
divider = { role = "cross", length = "L", width = "W", height = "H", x = "X", y = "Y" }
)";

KindFixture grid(double x, double y) {
  return KindFixture(kGrid, {{"L", num(340)}, {"W", num(205)}, {"H", num(90)}, {"X", num(x)}, {"Y", num(y)},
                             {"TOOL", num(3.175)}},
                     router(5, 0.2));
}

TEST(ItemMates, DividerGridCrossings) {
  for (auto [x, y] : {std::pair{1.0, 4.0}, std::pair{4.0, 1.0}, std::pair{0.0, 3.0}}) {
    auto fixture = grid(x, y);
    auto mates = item_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    EXPECT_TRUE(mates->empty()) << x << " x " << y;
  }
  auto fixture = grid(3, 2);
  const DividerLayout layout = part_divider_layout(*fixture, "divider_long").value();
  const double ll = layout.internal_length;
  const double cl = layout.internal_width;
  const double H = layout.internal_height;
  auto mates = item_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  // One long board (copy 0) crossed by both cross boards at a third and two
  // thirds of its length, each at the middle of the cross board: notched top
  // edge to notched top edge (the cross boards turned over), so the grid
  // stands flush.
  std::vector<TabSlotMate> want;
  for (std::int32_t j = 0; j < 2; ++j) {
    const double at = ll * (j + 1) / 3;
    want.push_back(expected_mate(MateKind::HalfLap, "divider_long", {at - 5, H, at + 5, H}, "divider_cross",
                                 {cl / 2 - 5, H, cl / 2 + 5, H}, 0.2, 5, 0, j));
  }
  testing::expect_mates_near(*mates, want);
}

// ---- The order of the families ----

TEST(ItemMates, TheFirstFamilyFoundAnswers) {
  // A tray part ahead of a dice tower part: the tray answers, box first.
  constexpr std::string_view kBoth = R"(
[parts.bottom]
tray = { role = "bottom", l = 200, w = 120, h = 40, layout = [1] }
[parts.side]
dice_tower = { role = "side", dice = "'d6'", w = 80, depth = 80, h = 220, baffles = 3, style = "'plain'", decor = "'none'" }
)";
  KindFixture both(kBoth, {{"TOOL", num(3.175)}}, router(6, 0.1));
  auto mates = item_mates(*both);
  ASSERT_TRUE(mates) << mates.error().message;
  ASSERT_FALSE(mates->empty());
  EXPECT_EQ(mates->front().kind, MateKind::Finger);
  for (const TabSlotMate& m : *mates) EXPECT_NE(m.slotPart, "side");

  // A tray whose layout does not read ends the walk with its sentence.
  constexpr std::string_view kBad = R"(
[parts.bottom]
tray = { role = "bottom", l = 200, w = 120, h = 40 }
[parts.side]
dice_tower = { role = "side", dice = "'d6'", w = 80, depth = 80, h = 220, baffles = 3, style = "'plain'", decor = "'none'" }
)";
  KindFixture bad(kBad, {{"TOOL", num(3.175)}}, router(6, 0.1));
  auto failed = item_mates(*bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "a tray has a layout");

  // A divider grid with no crossings answers an empty list, and the walk stops.
  auto empty = item_mates(*grid(1, 1));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// ---- Tray ----

constexpr std::string_view kTray = R"(
[parts.bottom]
tray = { role = "bottom", l = "L", w = "W", h = "H", layout = "LAYOUT" }
)";

definition::ExprValue counts(const std::vector<double>& bays) {
  definition::ExprValue::List items;
  for (double n : bays) items.push_back(num(n));
  return definition::ExprValue::list(std::move(items));
}

TrayLayout tray(const std::vector<double>& bays, double h = 40, double t = 6, double fit = 0.1) {
  KindFixture fixture(kTray, {{"L", num(240)}, {"W", num(150)}, {"H", num(h)}, {"LAYOUT", counts(bays)},
                              {"TOOL", num(3.175)}},
                      router(t, fit));
  auto section = part_kind_section(*fixture.definition, "bottom", "tray", "no tray");
  EXPECT_TRUE(section);
  auto layout = tray_layout(*fixture, *section);
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

// The mates after the box's, as "tab > slot copy" texts.
std::vector<std::string> joints_past_box(const TrayLayout& layout, const Mates& mates) {
  FingerBox box = tray_box(layout);
  const std::size_t skip = finger_box_mates(box).value().size();
  std::vector<std::string> out;
  for (std::size_t i = skip; i < mates.size(); ++i) {
    const TabSlotMate& m = mates[i];
    out.push_back(m.tabPart + ">" + m.slotPart + " " + std::to_string(m.tabCopy) + " " +
                  part::mate_kind_name(m.kind));
  }
  return out;
}

TEST(TrayMates, BaysBoardsAndWalls) {
  // One open bay: the box alone.
  const TrayLayout open = tray({1});
  auto box = tray_mates(open);
  ASSERT_TRUE(box) << box.error().message;
  EXPECT_EQ(*box, finger_box_mates(tray_box(open)).value());

  // Two bays of 2 and 3 compartments: a cross divider at the middle, a board
  // in the first bay, two in the second, each half-lapped with the cross.
  const TrayLayout two_three = tray({2, 3});
  auto mates = tray_mates(two_three);
  ASSERT_TRUE(mates) << mates.error().message;
  testing::expect_sound(*mates);
  EXPECT_EQ(joints_past_box(two_three, *mates),
            (std::vector<std::string>{
                "cross_divider_1>bottom -1 TabSlot",
                "row_divider_0>bottom 0 TabSlot", "row_divider_0>cross_divider_1 0 HalfLap",
                "row_divider_1>bottom 0 TabSlot", "row_divider_1>bottom 1 TabSlot",
                "row_divider_1>cross_divider_1 0 HalfLap", "row_divider_1>cross_divider_1 1 HalfLap",
                "cross_divider_1>front -1 TabSlot", "cross_divider_1>back -1 TabSlot",
                "row_divider_0>left_side 0 TabSlot",
                "row_divider_1>right_side 0 TabSlot", "row_divider_1>right_side 1 TabSlot"}));
  // The cross divider stands at X = T + bay_l = 120 on the bottom, drawn from its right end.
  const TabSlotMate& cross = (*mates)[finger_box_mates(tray_box(two_three)).value().size()];
  testing::expect_mate_near(cross, expected_mate(MateKind::TabSlot, "cross_divider_1", {0, 0, 138, 0}, "bottom",
                                                 {120, 6, 120, 144}, 0.1, 6.1));
  // The first bay's board runs from the left wall's inside face to a board
  // past the cross divider: X = 6 to 126, at Y = 6 + 138 / 2.
  const TabSlotMate& board = (*mates)[finger_box_mates(tray_box(two_three)).value().size() + 1];
  testing::expect_mate_near(board, expected_mate(MateKind::TabSlot, "row_divider_0", {0, 0, 120, 0}, "bottom",
                                                 {234, 75, 114, 75}, 0.1, 6.1, 0));

  // Two bays of 2: the boards line up and make one board across both bays.
  const TrayLayout two_two = tray({2, 2});
  auto joined = tray_mates(two_two);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joints_past_box(two_two, *joined),
            (std::vector<std::string>{"cross_divider_1>bottom -1 TabSlot", "row_divider_0_1>bottom 0 TabSlot",
                                      "row_divider_0_1>cross_divider_1 0 HalfLap", "cross_divider_1>front -1 TabSlot",
                                      "cross_divider_1>back -1 TabSlot", "row_divider_0_1>left_side 0 TabSlot",
                                      "row_divider_0_1>right_side 0 TabSlot"}));

  // Walls 15 high in 6 mm stock: 15 - 2·6 = 3 < 6, too low for mortises.
  const TrayLayout low = tray({2, 3}, 15, 6, 0);
  auto low_mates = tray_mates(low);
  ASSERT_TRUE(low_mates) << low_mates.error().message;
  for (const std::string& joint : joints_past_box(low, *low_mates)) {
    EXPECT_EQ(joint.find("front"), std::string::npos) << joint;
    EXPECT_EQ(joint.find("_side"), std::string::npos) << joint;
  }
}

// ---- Divider tray ----

constexpr std::string_view kDividerTray = R"(
[parts.comb]
divider_tray = { role = "comb", l = 328, w = 193, h = 40, pitch = "PITCH", dividers = "N", finger_pitch = 18 }
)";

TEST(ItemMates, DividerTrayCombsAndDividers) {
  // More dividers than notches share them out, never past the last.
  for (double pitch : {20.0, 150.0, 1000.0}) {
    KindFixture fixture(kDividerTray, {{"PITCH", num(pitch)}, {"N", num(5)}, {"TOOL", num(3.175)}}, router(5, 0.2));
    const DividerTrayLayout layout = part_divider_tray_layout(*fixture, "comb").value();
    const std::vector<double> notches = divider_slot_positions(layout);
    auto mates = item_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    testing::expect_sound(*mates);
    const std::size_t box = finger_box_mates(divider_tray_box(layout)).value().size();
    ASSERT_EQ(mates->size(), box + 6 + 5) << pitch;
    // Comb copy 0 along y = g, copy 1 along w - g.
    const double g = 1.5 * 5 + 0.2 + 3.175;
    EXPECT_DOUBLE_EQ((*mates)[box].slotLine[0].y, g);
    EXPECT_EQ((*mates)[box + 3].tabCopy, 1);
    EXPECT_DOUBLE_EQ((*mates)[box + 3].slotLine[0].y, 193 - g);
    const double n = static_cast<double>(notches.size());
    for (int i = 0; i < 5; ++i) {
      const TabSlotMate& m = (*mates)[box + 6 + i];
      EXPECT_EQ(m.kind, MateKind::Butt);
      EXPECT_EQ(m.tabCopy, i);
      EXPECT_EQ(m.slotCopy, 0);
      double want = 0;  // no notch at all: every divider at x = 0
      if (!notches.empty()) {
        const double q = std::clamp(std::round((i + 1) * (n + 1) / 6 - 1), 0.0, n - 1);
        want = notches[static_cast<std::size_t>(q)];
      }
      EXPECT_DOUBLE_EQ(m.slotLine[0].x, want + 2.5) << pitch << " divider " << i;
    }
  }
}

// ---- Prism ----

constexpr std::string_view kPrismParts = R"(
[parts.base]
frustum = { role = "wall", index = 0, face = 60, length = 200 }
[parts.front]
frustum = { role = "wall", index = 1, face = 60, length = 200 }
[parts.back]
frustum = { role = "wall", index = 2, face = 60, length = 200 }
[parts.extra]
frustum = { role = "wall", index = 2, face = 60, length = 200 }
[parts.end]
frustum = { role = "plate", face = 60, length = 200 }
[parts.far_end]
frustum = { role = "plate", far = true, face = 60, length = 200 }
)";

TEST(ItemMates, PrismPlatesAndWalls) {
  KindFixture fixture(kPrismParts, {{"TOOL", num(3.175)}}, router(4, 0.1));
  EXPECT_EQ(find_prism_plate(*fixture.definition, false), "end");
  EXPECT_EQ(find_prism_plate(*fixture.definition, true), "far_end");
  EXPECT_EQ(prism_walls(*fixture.definition).size(), 4u);
  auto mates = item_mates(*fixture);
  ASSERT_TRUE(mates) << mates.error().message;
  ASSERT_EQ(mates->size(), 8u);
  testing::expect_sound(*mates);
  const double t = 4;
  const double s = std::sqrt(3.0);
  const double A = t * s;
  const double Pw = 60 - t * s;
  const double U = t + (60 - 2 * s * t) * s / 2;
  const double E = std::max(t + 0.1, 3.175);
  const double d = std::max(std::min(t, 3.175), 2.0) + E / 2;
  // The first wall: the plate's base edge, near and far.
  testing::expect_mate_near((*mates)[0], expected_mate(MateKind::TabSlot, "end", {A, t, Pw, t}, "base",
                                                       {A, d, Pw, d}, 0.1, E));
  testing::expect_mate_near((*mates)[1], expected_mate(MateKind::TabSlot, "far_end", {60 - A, t, 60 - Pw, t},
                                                       "base", {A, 200 - d, Pw, 200 - d}, 0.1, E));
  // The third wall is turned end for end; the fourth takes its edge and x
  // values but the first two walls' ends.
  EXPECT_EQ((*mates)[4].slotPart, "back");
  EXPECT_DOUBLE_EQ((*mates)[4].slotLine[0].y, 200 - d);
  EXPECT_EQ((*mates)[6].slotPart, "extra");
  EXPECT_EQ((*mates)[6].tabEdge, (*mates)[4].tabEdge);
  EXPECT_EQ((*mates)[6].slotLine[0].x, (*mates)[4].slotLine[0].x);
  EXPECT_DOUBLE_EQ((*mates)[6].slotLine[0].y, d);
  EXPECT_DOUBLE_EQ((*mates)[7].slotLine[0].y, 200 - d);
  EXPECT_DOUBLE_EQ((*mates)[4].tabEdge[0].y, U);

  // A far plate missing is named before missing faces; walls that do not
  // read are no faces.
  KindFixture no_far(R"(
[parts.end]
frustum = { role = "plate", face = 60, length = 200 }
)",
                     {{"TOOL", num(3.175)}}, router(4, 0.1));
  EXPECT_EQ(item_mates(*no_far).error().message, "a prism has a far end");
  KindFixture no_faces(R"(
[parts.end]
frustum = { role = "plate", face = 60, length = 200 }
[parts.far_end]
frustum = { role = "plate", far = true, face = 60, length = 200 }
[parts.odd]
frustum = { role = "wall", index = 3, face = 60, length = 200 }
)",
                       {{"TOOL", num(3.175)}}, router(4, 0.1));
  EXPECT_EQ(item_mates(*no_faces).error().message, "a prism has faces");
  // Only a far plate: not a prism at all.
  KindFixture only_far(R"(
[parts.far_end]
frustum = { role = "plate", far = true, face = 60, length = 200 }
)",
                       {{"TOOL", num(3.175)}}, router(4, 0.1));
  EXPECT_FALSE(find_prism_plate(*only_far.definition, false));
}

// ---- Stackable bin ----

StackableBinLayout bin(double tool, double fit, const char* clips = "'none'", const char* jig = "'none'") {
  const std::string toml = std::string(R"(
[parts.bottom]
stackable_bin = { role = "bottom", w = 120, d = 160, h = 100, front = 0.4, clips = ")") + clips + R"(", jig = ")" +
                           jig + R"(", link = "'none'" }
)";
  KindFixture fixture(toml, {{"TOOL", num(tool)}}, router(6, fit));
  auto layout = part_stackable_bin_layout(*fixture, "bottom");
  EXPECT_TRUE(layout) << layout.error().message;
  return *layout;
}

TEST(BinMates, BottomSidesBackAndRetainer) {
  // T 6, tool 6, clearance 0.1: the board depth is 6.1 and the bottom's slot
  // line lies at 3 + max(3.05 + 6 - 3, 6) = 9.05 on the sides.
  const StackableBinLayout layout = bin(6, 0.1);
  const std::array<TabRow, 4> edges = stackable_bin_bottom_edges(layout);
  auto right = bin_side_mate(edges, layout, "right_side", 1);
  ASSERT_TRUE(right) << right.error().message;
  EXPECT_EQ(right->tabEdge[0], edges[1].end);
  EXPECT_EQ(right->tabEdge[1], edges[1].start);
  const double d = std::hypot(edges[1].end.x - edges[1].start.x, edges[1].end.y - edges[1].start.y);
  testing::expect_mate_near(*right, expected_mate(MateKind::TabSlot, "bottom",
                                                  {edges[1].end.x, edges[1].end.y, edges[1].start.x, edges[1].start.y},
                                                  "right_side", {0, 9.05, d, 9.05}, 0.1, 6.1));
  EXPECT_EQ(bin_side_mate(edges, layout, "right_side", 4).error().message, "no bottom edge 4");

  // Without clips or bars: the two bottom mates, then the back's three and
  // the retainer's two, the back's marked by the side they face.
  auto mates = stackable_bin_mates(layout);
  ASSERT_TRUE(mates) << mates.error().message;
  testing::expect_sound(*mates);
  ASSERT_EQ(mates->size(), 7u);
  const std::uint8_t markers[] = {0, 0, 1, 2, 2, 0, 0};
  const char* slots[] = {"right_side", "left_side", "right_side", "left_side", "bottom", "left_side", "right_side"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ((*mates)[i].marker, markers[i]) << i;
    EXPECT_EQ((*mates)[i].slotPart, slots[i]) << i;
  }
  // The retainer's two lines are mirror images front to back.
  EXPECT_NEAR((*mates)[6].slotLine[0].x, 160 - (*mates)[5].slotLine[0].x, 1e-9);
  EXPECT_NEAR((*mates)[6].slotLine[1].y, (*mates)[5].slotLine[1].y, 1e-9);

  // A clip pair and the jig's bars straddle the right side, each its own copy.
  auto all = stackable_bin_mates(bin(6, 0.1, "'pair'", "'bars'"));
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_EQ(all->size(), 12u);
  for (std::size_t i = 7; i < 12; ++i) {
    EXPECT_EQ((*all)[i].kind, MateKind::Straddle);
    EXPECT_EQ((*all)[i].slotPart, "right_side");
    EXPECT_EQ((*all)[i].tabCopy, static_cast<std::int32_t>(i < 9 ? i - 7 : i - 9));
    EXPECT_EQ((*all)[i].flags[1], i < 9 ? 1 : 0);
  }
}

// ---- Pocket stand ----

std::string pocket_stand_text(bool right_cheek, double angle) {
  const std::string keys = "board_w = 80, pocket = 30, angle = " + std::to_string(angle) +
                           ", back_h = 120, front_h = 50 }";
  std::string toml = "[parts.cheek]\npocket_stand = { role = \"cheek\", " + keys + "\n";
  if (right_cheek) toml += "[parts.right_cheek]\npocket_stand = { role = \"right_cheek\", " + keys + "\n";
  for (const char* role : {"back", "front", "floor"}) {
    toml += std::string("[parts.") + role + "]\npocket_stand = { role = \"" + role + "\", " + keys + "\n";
  }
  return toml;
}

TEST(ItemMates, PocketStandBoardsIntoTheCheeks) {
  // Two copies of one cheek: each board's two edges into copies 0 and 1
  // along the one seat line; the back's marked 1.
  KindFixture pair(pocket_stand_text(false, 15), {{"TOOL", num(3.175)}}, router(5, 0.2));
  EXPECT_EQ(find_pocket_stand_part(*pair.definition, "cheek"), "cheek");
  auto mates = item_mates(*pair);
  ASSERT_TRUE(mates) << mates.error().message;
  testing::expect_sound(*mates);
  ASSERT_EQ(mates->size(), 6u);
  const char* boards[] = {"back", "back", "front", "front", "floor", "floor"};
  for (std::size_t i = 0; i < 6; ++i) {
    const TabSlotMate& m = (*mates)[i];
    EXPECT_EQ(m.tabPart, boards[i]);
    EXPECT_EQ(m.slotPart, "cheek");
    EXPECT_EQ(m.slotCopy, static_cast<std::int32_t>(i % 2));
    EXPECT_EQ(m.marker, i < 2 ? 1 : 0);
    EXPECT_DOUBLE_EQ(m.tabEdge[0].x, i % 2 == 0 ? 80 : 0);
  }
  EXPECT_EQ((*mates)[0].slotLine, (*mates)[1].slotLine);

  // A cut right cheek takes each board's near edge along the mirrored line,
  // its back mate marked 2; the mirror is the one the builder turns the
  // right cheek over by, so each seat line runs along the middle of its row
  // of slots in the cheek that is cut.
  for (double angle : {0.0, 15.0}) {
    SCOPED_TRACE(angle);
    KindFixture both(pocket_stand_text(true, angle), {{"TOOL", num(3.175)}}, router(5, 0.2));
    auto with_right = item_mates(*both);
    ASSERT_TRUE(with_right) << with_right.error().message;
    ASSERT_EQ(with_right->size(), 6u);
    EXPECT_EQ((*with_right)[1].slotPart, "right_cheek");
    EXPECT_EQ((*with_right)[1].marker, 2);
    EXPECT_EQ((*with_right)[0].marker, 1);
    for (const char* cheek : {"cheek", "right_cheek"}) {
      auto piece = build_pocket_stand_part(*both, cheek, mark_base::Settings());
      ASSERT_TRUE(piece) << piece.error().message;
      ASSERT_FALSE(piece->holes.empty());
      for (const geometry::Polygon& slot : piece->holes) {
        const geometry::Rect& box = slot.bounds();
        const Point c{(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
        bool on_a_line = false;
        for (const TabSlotMate& m : *with_right) {
          if (m.slotPart != cheek) continue;
          const Point a = m.slotLine[0];
          const Point b = m.slotLine[1];
          const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
          on_a_line = on_a_line || std::fabs(cross) / std::hypot(b.x - a.x, b.y - a.y) < 1e-6;
        }
        EXPECT_TRUE(on_a_line) << cheek << " slot at (" << c.x << ", " << c.y << ")";
      }
    }
  }
}

// ---- Joint tab marks ----

PartGeometry part_of(std::vector<Point> ring) { return PartGeometry("p", Polygon::create(std::move(ring)).value(), 6); }

struct Mark {
  double x0, y0, x1, y1;
  bool first, second;
};

std::vector<Mark> marks_of(const std::vector<EdgeMark>& marks) {
  std::vector<Mark> out;
  for (const EdgeMark& m : marks) out.push_back({m.from.x, m.from.y, m.to.x, m.to.y, m.tab, m.scale});
  return out;
}

void expect_marks(const std::vector<EdgeMark>& got, const std::vector<Mark>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].from.x, want[i].x0, 1e-9);
    EXPECT_NEAR(got[i].from.y, want[i].y0, 1e-9);
    EXPECT_NEAR(got[i].to.x, want[i].x1, 1e-9);
    EXPECT_NEAR(got[i].to.y, want[i].y1, 1e-9);
    EXPECT_EQ(got[i].tab, want[i].first);
    EXPECT_EQ(got[i].scale, want[i].second);
  }
}

// A board 60 × 30 above its joint line y = 0, three tabs 3 deep below it.
PartGeometry tabbed() {
  return part_of({{0, 0}, {10, 0}, {10, -3}, {20, -3}, {20, 0}, {25, 0}, {25, -3}, {35, -3}, {35, 0}, {40, 0},
                  {40, -3}, {50, -3}, {50, 0}, {60, 0}, {60, 30}, {0, 30}});
}

TEST(JointTabMarks, ModesByTheOutline) {
  const Line2 line{{{0, 0}, {60, 0}}};
  // Tabs: shoulders on the line (0, 1), tab ends (1, 0), then the six tab sides.
  expect_marks(joint_tab_marks(tabbed(), line, 1, 3).value(),
               {{0, 0, 10, 0, false, true},   {10, -3, 20, -3, true, false}, {20, 0, 25, 0, false, true},
                {25, -3, 35, -3, true, false}, {35, 0, 40, 0, false, true},  {40, -3, 50, -3, true, false},
                {50, 0, 60, 0, false, true},   {10, 0, 10, -3, false, false}, {20, -3, 20, 0, false, false},
                {25, 0, 25, -3, false, false}, {35, -3, 35, 0, false, false}, {40, 0, 40, -3, false, false},
                {50, -3, 50, 0, false, false}});
  // Fingers: the tips (1, 0), the gaps (0, 0); the far edge, 30 away, dropped.
  const std::vector<Mark> fingers = marks_of(joint_tab_marks(tabbed(), line, 0, 3).value());
  ASSERT_EQ(fingers.size(), 13u);
  EXPECT_FALSE(fingers[0].first);  // a gap on the line
  EXPECT_TRUE(fingers[1].first);   // a tip at the depth
  EXPECT_EQ(std::count_if(fingers.begin(), fingers.end(), [](const Mark& m) { return m.first; }), 3);
  // A notch 10 deep cut from the top edge, the joint line along that edge: the
  // mouth's two sides (1, 0), the notch bottom (0, 0), the notch sides.
  const PartGeometry notched = part_of({{0, 0}, {60, 0}, {60, 30}, {35, 30}, {35, 20}, {25, 20}, {25, 30}, {0, 30}});
  expect_marks(joint_tab_marks(notched, {{{0, 30}, {60, 30}}}, 3, 10).value(),
               {{60, 30, 35, 30, true, false}, {35, 20, 25, 20, false, false}, {25, 30, 0, 30, true, false},
                {35, 30, 35, 20, false, false}, {25, 20, 25, 30, false, false}});
  // Feet (mode 2): the farthest level (1, 0), a nearer one a corner.
  const PartGeometry feet = part_of({{0, 0}, {10, 0}, {10, -3}, {14, -3}, {14, -5}, {20, -5}, {20, 0}, {60, 0},
                                     {60, 30}, {0, 30}});
  const std::vector<Mark> foot = marks_of(joint_tab_marks(feet, line, 2, 5).value());
  ASSERT_GE(foot.size(), 4u);
  EXPECT_TRUE(foot[0].first);   // on the line
  EXPECT_FALSE(foot[1].first);  // the step at 3: a corner
  EXPECT_TRUE(foot[2].first);   // the foot's end at 5
}

TEST(JointTabMarks, WhatIsNeverMarked) {
  // A line at 3° to the board's edges: neither along nor across.
  const double k = std::tan(3 * std::numbers::pi / 180);
  EXPECT_TRUE(joint_tab_marks(part_of({{0, 0}, {60, 0}, {60, 30}, {0, 30}}), {{{0, 1}, {40, 1 + 40 * k}}}, 1, 3)
                  .value()
                  .empty());
  // Arcs are never marked: a round part has no candidates.
  PartGeometry round("r", Polygon::circle(0, 0, 20).value(), 6);
  EXPECT_TRUE(joint_tab_marks(round, {{{-20, 0}, {20, 0}}}, 0, 3).value().empty());
  // A line with no material beside it fails with the body side's sentence.
  PartGeometry hollow("hollow", Polygon::rect(0, 0, 10, 10).value(), 3);
  hollow.holes.push_back(Polygon::rect(0, 0, 10, 10).value());
  auto failed = joint_tab_marks(hollow, {{{0, 5}, {10, 5}}}, 1, 3);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "hollow has no material beside its line");
}

// ---- Assembly numbers ----

geometry::Rect art_bounds(const PartGeometry& part) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (std::size_t i = 0; i < part.score_paths.size(); ++i) {
    if (part.score_groups[i] != "assembly-number") continue;
    for (const Point& p : part.score_paths[i].vertices) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  return geometry::Rect{x0, y0, x1, y1};
}

TEST(AssemblyNumber, CentredTurnedAndScaled) {
  const PartGeometry plain("p", Polygon::rect(0, 0, 80, 40).value(), 6);
  NumberLabel label;
  label.part = "p";
  label.position = {40, 20};
  label.direction = {1, 0};
  label.height = 5;
  label.number = 7;
  auto seven = engrave_assembly_number(plain, label);
  ASSERT_TRUE(seven) << seven.error().message;
  EXPECT_FALSE(seven->score_paths.empty());
  EXPECT_TRUE(plain.score_paths.empty());
  const geometry::Rect b7 = art_bounds(*seven);
  // Within the 5 mm cap band about the centre, and about centred across x = 40.
  EXPECT_GE(b7.min_y, 20 - 2.5 - 1e-9);
  EXPECT_LE(b7.max_y, 20 + 2.5 + 1e-9);
  EXPECT_LT(std::fabs((b7.min_x + b7.max_x) / 2 - 40), 1.0);

  // Along the part's y: the digits run up through the centre.
  label.number = 12;
  label.direction = {0, 1};
  const geometry::Rect b12 = art_bounds(engrave_assembly_number(plain, label).value());
  EXPECT_GT(b12.max_y - b12.min_y, b12.max_x - b12.min_x);
  EXPECT_LT(std::fabs((b12.min_y + b12.max_y) / 2 - 20), 1.5);
  EXPECT_GE(b12.min_x, 40 - 2.5 - 1e-9);
  EXPECT_LE(b12.max_x, 40 + 2.5 + 1e-9);

  // A negative number keeps its minus sign in the centred run.
  label.number = -3;
  label.direction = {1, 0};
  const PartGeometry minus = engrave_assembly_number(plain, label).value();
  label.number = 3;
  const PartGeometry three = engrave_assembly_number(plain, label).value();
  EXPECT_GT(minus.score_paths.size(), three.score_paths.size());
  EXPECT_LT(art_bounds(minus).min_x, art_bounds(three).min_x);
}

}  // namespace
}  // namespace kolvo::product
