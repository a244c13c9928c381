// The mates of a rectangular box of walls: its corners, its captured bottom
// (rabbeted with ribs, or tabbed at a band) and a plate notched into a wall,
// and the face-on-face capture mate.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "product/builders/elements/captured_bottom.h"
#include "product/builders/mates/capture_mate.h"
#include "product/builders/mates/plate_joint_mates.h"
#include "product/builders/mates/tests/mates_fixture.h"
#include "product/builders/mates/wall_corner_mates.h"
#include "product/builders/kinds/tests/kind_fixture.h"

namespace kolvo::product {
namespace box_mates_test {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using testing::expected_mate;
using testing::expect_mates_near;
using testing::KindFixture;
using testing::num;

// An empty vector gives an empty list value, which the band test uses for a side without tabs.
definition::ExprValue numbers(std::vector<double> xs) {
  definition::ExprValue::List list;
  for (double x : xs) list.push_back(definition::ExprValue::num(x));
  return definition::ExprValue::list(std::move(list));
}

// The spec belongs to the fixture's definition, so the fixture has to outlive the reference.
const definition::SpecTable& joint(const KindFixture& fixture, std::string_view name) {
  const definition::SpecTable* found = fixture.definition->joints.find(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

TEST(CaptureMate, TheHeldPartTakesTheSlotSideOfACaptureAndTheTabSideOfALayer) {
  // The last value gives a flats number to a part without a name, for the two joints whose `on`
  // yields no text.
  KindFixture fixture(R"(
[joints.held]
capture = { part = "cap", on = "lid" }
[joints.lying]
layer = { part = "cap", on = "lid" }
[joints.open]
capture = { part = "cap" }
[joints.open_layer]
layer = { part = "cap", on = 7 }
)",
                      {{"t", num(6)}, {"walls.apothem", num(50)}, {"cap.flats", num(44)}, {"lid.flats", num(58)},
                       {".flats", num(40)}});
  auto held = capture_mate(*fixture, joint(fixture, "held"));
  ASSERT_TRUE(held) << held.error().message;
  // Both joint kinds answer with MateKind::Layer; what tells them apart is which part is the tab.
  // The line ends at 44, the least of 50, 44 and 58, and the depth is t.
  testing::expect_mate_near(*held, expected_mate(MateKind::Layer, "lid", {0, 0, 44, 0}, "cap", {0, 0, 44, 0}, 0, 6));
  auto lying = capture_mate(*fixture, joint(fixture, "lying"));
  ASSERT_TRUE(lying);
  testing::expect_mate_near(*lying, expected_mate(MateKind::Layer, "cap", {0, 0, 44, 0}, "lid", {0, 0, 44, 0}, 0, 6));
  // An `on` that is missing or no text is the empty name: the check names the side it lands on.
  EXPECT_EQ(capture_mate(*fixture, joint(fixture, "open")).error().message, "tabPart must name a part");
  // The same faulty `on` shows up as the slot here and as the tab above, because a layer puts the
  // held part on the tab side.
  EXPECT_EQ(capture_mate(*fixture, joint(fixture, "open_layer")).error().message, "slotPart must name a part");
}

TEST(CaptureMate, TheLineRunsToTheNearestFlat) {
  // The reach is the least of the three numbers, and each takes its turn as the least. A NAN is
  // passed over and does not spread: NAN, 44, 58 still gives 44, and 50, NAN, 45 gives 45.
  const struct {
    double apothem, cap, lid, reach;
  } cases[] = {{30, 44, 58, 30}, {50, 44, 58, 44}, {50, 58, 40, 40}, {50, NAN, 45, 45}, {NAN, 44, 58, 44}};
  for (const auto& c : cases) {
    KindFixture fixture("[joints.c]\ncapture = { part = \"cap\", on = \"lid\" }\n",
                        {{"t", num(6)}, {"walls.apothem", num(c.apothem)}, {"cap.flats", num(c.cap)},
                         {"lid.flats", num(c.lid)}});
    auto mate = capture_mate(*fixture, joint(fixture, "c"));
    ASSERT_TRUE(mate) << mate.error().message;
    // Compared exactly, since the reach is one of the given numbers and not a computed one. Tab
    // and slot must end at the same x for the faces to lie on each other.
    EXPECT_EQ(mate->tabEdge[1].x, c.reach);
    EXPECT_EQ(mate->slotLine[1].x, c.reach);
  }
  // A sheet thickness of zero becomes a depth of zero, which the mate check refuses.
  KindFixture thin("[joints.c]\ncapture = { part = \"cap\", on = \"lid\" }\n",
                   {{"t", num(0)}, {"walls.apothem", num(50)}, {"cap.flats", num(44)}, {"lid.flats", num(58)}});
  EXPECT_EQ(capture_mate(*thin, joint(thin, "c")).error().message, "depth must be > 0, got 0");
}

std::string box_toml(std::string_view sides, bool corner_copies, std::string_view joints = "") {
  std::string toml = R"(
[walls]
plan = { rect = { length = 200, width = 100 } }
height = 80
)";
  // Corner and sides are keys of the walls table, so they must be written before the joints: a
  // TOML table header claims the keys that follow it.
  toml += corner_copies ? "corner = { finger = { count = 3, copies = true } }\n" : "corner = { finger = { count = 3 } }\n";
  toml += "sides = " + std::string(sides) + "\n";
  toml += joints;
  return toml;
}

// Each part stands on two opposite sides: side 0 is front copy 0 and side 2 front copy 1, and
// likewise for end on sides 1 and 3.
constexpr std::string_view kTwoParts = R"([{ part = "front", at = [0, 2] }, { part = "end", at = [1, 3] }])";
// Here front and back stand once each, so a corner has two copies to choose from only on its end
// side.
constexpr std::string_view kThreeParts =
    R"([{ part = "front", at = [0] }, { part = "end", at = [1, 3] }, { part = "back", at = [2] }])";

// Height and finger count go in as scope values while the TOML text keeps 80 and 3, so a test can
// feed a bad number without touching the plan.
KindFixture box(std::string_view sides, bool copies, double height = 80, double fingers = 3) {
  return KindFixture(box_toml(sides, copies),
                     {{"t", num(6)}, {"walls.height", num(height)}, {"walls.finger_count", num(fingers)}});
}

TEST(WallCornerMates, OneMatePerDistinctCornerSpreadOverCopies) {
  const double d = 5;  // 6 less the tab recess
  // A corner is a pair of vertical lines over the wall height of 80. The x values lie one wall
  // thickness in from a panel's end: 6 and 194 on the 200 long front, 6 and 94 on the 100 long
  // end.
  auto corner = [d](std::string tab, double tab_x, std::string slot, double slot_x, std::int32_t tc = kAnyCopy,
                    std::int32_t sc = kAnyCopy) {
    return expected_mate(MateKind::Finger, std::move(tab), {tab_x, 0, tab_x, 80}, std::move(slot),
                         {slot_x, 0, slot_x, 80}, 0.1, d, tc, sc);
  };
  // Without copies, corners with the same parts and lines fold into one mate, so two parts need
  // two mates and three parts need four. With copies, the two-part box needs all four, since front
  // at 6 meets end copy 1 on side 0 but end copy 0 on side 2.
  const struct {
    std::string_view sides;
    bool copies;
    Mates want;
  } cases[] = {
      // Corners 2 and 3 repeat 0 and 1.
      {kTwoParts, false, {corner("front", 6, "end", 94), corner("front", 194, "end", 6)}},
      {kTwoParts, true,
       {corner("front", 6, "end", 94, 0, 1), corner("front", 6, "end", 94, 1, 0), corner("front", 194, "end", 6, 0, 0),
        corner("front", 194, "end", 6, 1, 1)}},
      {kThreeParts, false,
       {corner("front", 6, "end", 94), corner("front", 194, "end", 6), corner("back", 6, "end", 94),
        corner("back", 194, "end", 6)}},
      {kThreeParts, true,
       {corner("front", 6, "end", 94, kAnyCopy, 1), corner("back", 6, "end", 94, kAnyCopy, 0),
        corner("front", 194, "end", 6, kAnyCopy, 0), corner("back", 194, "end", 6, kAnyCopy, 1)}},
      {R"([{ part = "a", at = [0] }, { part = "b", at = [1] }, { part = "c", at = [2] }, { part = "e", at = [3] }])",
       true,
       {corner("a", 6, "e", 94, kAnyCopy, 1), corner("c", 6, "b", 94, kAnyCopy, 0), corner("a", 194, "b", 6, kAnyCopy, 0),
        corner("c", 194, "e", 6, kAnyCopy, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sides) + (c.copies ? " with copies" : ""));
    auto fixture = box(c.sides, c.copies);
    auto mates = wall_corner_mates(*fixture);
    ASSERT_TRUE(mates) << mates.error().message;
    expect_mates_near(*mates, c.want);
    testing::expect_sound(*mates);
    // A second call on the same fixture must give an exactly equal list, so the function may keep
    // no state between calls and its order must be fixed.
    EXPECT_EQ(wall_corner_mates(*fixture).value(), *mates);
  }
}

TEST(WallCornerMates, FingerCountHeightAndSideNamesAreChecked) {
  // Both ends of the accepted range, 0 and 1000, pass; the two checks below step just outside it
  // or between whole numbers.
  for (double fingers : {0.0, 1000.0}) EXPECT_TRUE(wall_corner_mates(*box(kTwoParts, false, 80, fingers)));
  EXPECT_EQ(wall_corner_mates(*box(kTwoParts, false, 80, 12.5)).error().message,
            "12.5 is not a whole number from 0 to 1000");
  EXPECT_EQ(wall_corner_mates(*box(kTwoParts, false, 80, 1001)).error().message,
            "1001 is not a whole number from 0 to 1000");
  // With height 0 the corner line starts and ends at the same point, so the mate check refuses it.
  EXPECT_EQ(wall_corner_mates(*box(kTwoParts, false, 0)).error().message, "tabEdge must have positive length");
  // A side no entry names: the first corner into it fails.
  EXPECT_EQ(wall_corner_mates(*box(R"([{ part = "front", at = [0, 2] }, { part = "end", at = [1] }])", false))
                .error()
                .message,
            "slotPart must name a part");
}

// A rectangular box of 6 mm walls, 200 by 100 inside, with its joints.
testing::MateFixture bottom_box(std::string_view sides, std::string_view joints, testing::Values more = {}) {
  // The plate is measured from the inside corner and spans 0 to 200 by 0 to 100, while a wall
  // panel starts one thickness further out. That is why the same edge reads 0 to 200 on the plate
  // and 6 to 206 on the front.
  testing::Values values = {{"t", num(6)},
                            {"fit.joint", num(0.1)},
                            {"tool", num(3.175)},
                            {"walls.height", num(80)},
                            {"walls.inside_length", num(200)},
                            {"walls.inside_width", num(100)}};
  values.insert(values.end(), more.begin(), more.end());
  return testing::MateFixture(box_toml(sides, false, joints), values);
}

// The parts cut for the item. A joint whose plate is not listed is skipped, but the walls are not
// held to the list: "back" is absent and still receives a rib below.
const std::vector<std::string> kCut = {"front", "end", "bottom", "rib", "lid"};

TEST(PlateJointMates, RabbetedBottomRestsOnTheWallsAndItsRibsStandBetweenSides0And2) {
  const double o = 2.9;     // t/2 − fit
  const double v = 1.6875;  // fit + tool/2
  // Edges and ribs share the fit of -2.9, the tongue's reach o with its sign turned.
  auto butt = [](std::string tab, testing::MateLine edge, std::string slot, testing::MateLine line, double depth,
                 std::int32_t tc = kAnyCopy, std::int32_t sc = kAnyCopy) {
    return expected_mate(MateKind::Butt, std::move(tab), edge, std::move(slot), line, -2.9, depth, tc, sc);
  };
  // The plate edges run round the outline, y = -2.9 first, then x = 202.9, y = 102.9 and x = -2.9,
  // while the lines on the walls run towards rising x each time. With v = 1.6875 the front's line
  // goes from 7.6875 to 204.3125 and the end's from 7.6875 to 104.3125.
  const Mates edges_any = {
      butt("bottom", {v, -o, 200 - v, -o}, "front", {6 + v, 6, 206 - v, 6}, 6),
      butt("bottom", {200 + o, v, 200 + o, 100 - v}, "end", {6 + v, 6, 106 - v, 6}, 6),
      butt("bottom", {200 - v, 100 + o, v, 100 + o}, "front", {6 + v, 6, 206 - v, 6}, 6),
      butt("bottom", {-o, 100 - v, -o, v}, "end", {6 + v, 6, 106 - v, 6}, 6),
  };
  // Two ribs 6 thick leave three equal gaps of 188 / 3 = 62.667 in the length of 200. The first
  // rib's middle lies past the wall (6), one gap and half a rib (3); the next is one gap and one
  // rib further on.
  const double p0 = 3 + (200 - 12) / 3.0 + 6;  // 71.667
  const double p1 = p0 + (200 - 12) / 3.0 + 6;  // 140.333
  EXPECT_NEAR(p0, 71.667, 5e-4);
  EXPECT_NEAR(p1, 140.333, 5e-4);
  Mates with_ribs = edges_any;
  for (int i = 0; i < 2; ++i) {
    const double p = i == 0 ? p0 : p1;
    // The rib's near end goes into front copy 0 on the line of one rib face, p - 3, which is
    // 68.667 for the first rib. It starts at y = 6 and rises by the rib height of 20 to 26.
    with_ribs.push_back(butt("rib", {0, 0, 0, 20}, "front", {p - 3, 6, p - 3, 26}, 6, i, 0));
    // The far end meets the opposite wall, which is seen from its other side, so x is mirrored in
    // the panel width of 212: the same face at 68.667 reads 143.333 there. Edge and line both run
    // downwards, so their ends still pair up.
    with_ribs.push_back(butt("rib", {188, 20, 188, 0}, "front", {212 - p + 3, 26, 212 - p + 3, 6}, 6, i, 1));
  }
  Mates with_copies = edges_any;
  // Integer division gives 0, 0, 1, 1: sides 0 and 1 hold the first copy of their parts, sides 2
  // and 3 the second. The plate's own copy stays open.
  for (std::int32_t j = 0; j < 4; ++j) with_copies[j].slotCopy = j / 2;
  const struct {
    std::string_view joint;
    Mates want;
  } cases[] = {
      {R"(captured_bottom = { style = "'rabbet'", plate = "bottom" })", edges_any},
      {R"(captured_bottom = { style = "'rabbet'", plate = "bottom", rib = "rib", ribs = 2 })", with_ribs},
      {R"(captured_bottom = { style = "'rabbet'", plate = "bottom", copies = true })", with_copies},
      {R"(captured_bottom = { style = "'rabbet'", plate = "bottom", rib = "rib", ribs = 0 })", edges_any},
      // Not cut for the item, or its condition false: skipped without a word.
      {R"(captured_bottom = { style = "'rabbet'", plate = "shelf" })", {}},
      {"captured_bottom = { style = \"'rabbet'\", plate = \"bottom\" }\nwhen = false", {}},
      {R"(edge_notch = { plate = "bottom" })", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joint);
    // Rib length and height are read under the joint's name, "base", and come back as the rib's
    // edges at x = 188 and up to y = 20. They are given in every case, though only the one with
    // two ribs uses them.
    auto fixture = bottom_box(kTwoParts, "[joints.base]\n" + std::string(c.joint) + "\n",
                              {{"base.rib_length", num(188)}, {"base.rib_height", num(20)}});
    auto mates = plate_joint_mates(*fixture, kCut, "captured_bottom");
    ASSERT_TRUE(mates) << mates.error().message;
    expect_mates_near(*mates, c.want);
    testing::expect_sound(*mates);
  }
  // Ends 0 and 2 on different parts: every rib's second mate goes into copy 0.
  auto three = bottom_box(kThreeParts,
                          "[joints.base]\ncaptured_bottom = { style = \"'rabbet'\", plate = \"bottom\", rib = "
                          "\"rib\", ribs = 1 }\n",
                          {{"base.rib_length", num(188)}, {"base.rib_height", num(20)}});
  auto mates = plate_joint_mates(*three, kCut, "captured_bottom");
  ASSERT_TRUE(mates) << mates.error().message;
  // Four edge mates come first, then two for the single rib, so index 5 is the rib's far end. It
  // lands on "back", which stands once, hence copy 0 where the two-part box had copy 1.
  ASSERT_EQ(mates->size(), 6u);
  EXPECT_EQ((*mates)[5].slotPart, "back");
  EXPECT_EQ((*mates)[5].slotCopy, 0);
}

// Each edge mate runs along a tongue of the plate the plate builder cuts.
TEST(PlateJointMates, RabbetEdgesAreTheBuiltPlatesTongues) {
  // The mates and the plate come from separate functions, so this test ties them together: a
  // change to the tongue's reach or end gaps in just one of them fails here.
  auto fixture = bottom_box(kTwoParts, "[joints.base]\ncaptured_bottom = { style = \"'rabbet'\", plate = \"bottom\" }\n");
  auto mates = plate_joint_mates(*fixture, kCut, "captured_bottom");
  ASSERT_TRUE(mates) << mates.error().message;
  auto plate = rabbet_bottom_plate(*fixture, "bottom");
  ASSERT_TRUE(plate) << plate.error().message;
  const std::vector<geometry::Point>& ring = plate->outline.vertices();
  ASSERT_EQ(mates->size(), 4u);
  for (const TabSlotMate& mate : *mates) {
    // The search compares points exactly, with no tolerance, so both functions have to arrive at
    // identical coordinates.
    const auto start = std::find(ring.begin(), ring.end(), mate.tabEdge[0]);
    // Must stop the test on a miss, since stepping on from the end iterator below would be
    // undefined.
    ASSERT_NE(start, ring.end()) << mate.tabEdge[0].x << ", " << mate.tabEdge[0].y;
    // The outline is closed, so the vertex after the last one is the first.
    const auto next = std::next(start) == ring.end() ? ring.begin() : std::next(start);
    EXPECT_EQ(*next, mate.tabEdge[1]);  // the tongue's outer edge, in the outline's direction
  }
}

// The rib count sizes the list of mates, so it is held to whole numbers up to 1000.
TEST(PlateJointMates, RibCountsAreWholeNumbersUpTo1000) {
  // Fractions are refused and not rounded: 0.4 does not pass as 0. The largest value also pins the
  // text of the message, where 1e9 is written out in digits.
  const struct {
    std::string ribs;
    std::string error;  // empty: accepted
  } cases[] = {{"1000", ""},
               {"0.4", "0.4 is not a whole number from 0 to 1000"},
               {"2.5", "2.5 is not a whole number from 0 to 1000"},
               {"-1", "-1 is not a whole number from 0 to 1000"},
               {"1001", "1001 is not a whole number from 0 to 1000"},
               {"1e9", "1000000000 is not a whole number from 0 to 1000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ribs);
    auto fixture = bottom_box(kTwoParts,
                              "[joints.base]\ncaptured_bottom = { style = \"'rabbet'\", plate = \"bottom\", rib = "
                              "\"rib\", ribs = " + c.ribs + " }\n",
                              {{"base.rib_length", num(188)}, {"base.rib_height", num(20)}});
    auto mates = plate_joint_mates(*fixture, kCut, "captured_bottom");
    if (c.error.empty()) {
      ASSERT_TRUE(mates) << mates.error().message;
      // Four plate edges plus two mates for each of the 1000 ribs.
      EXPECT_EQ(mates->size(), 4u + 2000u);
    } else {
      ASSERT_FALSE(mates);
      EXPECT_EQ(mates.error().message, c.error);
    }
  }
}

TEST(PlateJointMates, BandBottomIsHeldOnTheEdgesWhoseSidesHaveTabs) {
  // One list per side, numbered in ring order. Whether a list is empty decides if that edge gets a
  // mate; its length does not matter, as side 0 with two tabs and side 2 with one get a single
  // mate each.
  testing::Values tabs = {{"base.band", num(10)},
                          {"base.slot_thickness", num(4)},
                          {"base.tabs_0", numbers({50, 100})},
                          {"base.tabs_1", numbers({})},
                          {"base.tabs_2", numbers({50})},
                          {"base.tabs_3", numbers({})}};
  // Band and slot thickness become the line's height of 10 on the front and the depth of 4. The
  // plate's edge is its plain outline here, with no tongue reaching past it.
  auto band = [](testing::MateLine edge, std::int32_t sc) {
    return expected_mate(MateKind::TabSlot, "bottom", edge, "front", {6, 10, 206, 10}, 0.1, 4, kAnyCopy, sc);
  };
  // The copies key, given as 1 here, binds the edges on sides 0 and 2 to front copies 0 and 1;
  // without it both stay open to any copy.
  const struct {
    std::string_view joint;
    Mates want;
  } cases[] = {
      {R"(captured_bottom = { plate = "bottom" })", {band({0, 0, 200, 0}, kAnyCopy), band({200, 100, 0, 100}, kAnyCopy)}},
      {R"(captured_bottom = { plate = "bottom", copies = 1 })", {band({0, 0, 200, 0}, 0), band({200, 100, 0, 100}, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joint);
    auto fixture = bottom_box(kTwoParts, "[joints.base]\n" + std::string(c.joint) + "\n", tabs);
    auto mates = plate_joint_mates(*fixture, kCut, "captured_bottom");
    ASSERT_TRUE(mates) << mates.error().message;
    expect_mates_near(*mates, c.want);
  }
  // Without a copies key, a wall part that runs on round the walls (a
  // wrapping window) also binds each edge to its side's copy.
  testing::Values all_held = tabs;
  // Entries 3 and 5 of the list are base.tabs_1 and base.tabs_3, so all four edges are now held.
  // These indexes depend on the order in which `tabs` is written above.
  all_held[3].second = numbers({30});
  all_held[5].second = numbers({30});
  auto wrapped = bottom_box(kTwoParts,
                            "[parts.front]\nfeatures = [{ window = { field = \"w\", pattern = \"'hex'\", wrap = "
                            "\"'yes'\" } }]\n[joints.base]\ncaptured_bottom = { plate = \"bottom\" }\n",
                            all_held);
  auto spread = plate_joint_mates(*wrapped, kCut, "captured_bottom");
  ASSERT_TRUE(spread) << spread.error().message;
  ASSERT_EQ(spread->size(), 4u);
  // The wrapping window is on the front alone, yet the end's edges at j = 1 and 3 are bound to
  // copies too.
  for (std::int32_t j = 0; j < 4; ++j) {
    EXPECT_EQ((*spread)[j].slotCopy, j / 2) << j;
    EXPECT_EQ((*spread)[j].tabCopy, kAnyCopy) << j;
  }
  // The same numbers without the window: four mates again, but none bound to a copy, so the
  // difference comes from the feature and not from the tabs.
  auto plain = bottom_box(kTwoParts, "[joints.base]\ncaptured_bottom = { plate = \"bottom\" }\n", all_held);
  auto kept = plate_joint_mates(*plain, kCut, "captured_bottom");
  ASSERT_TRUE(kept) << kept.error().message;
  ASSERT_EQ(kept->size(), 4u);
  for (const TabSlotMate& m : *kept) EXPECT_EQ(m.slotCopy, kAnyCopy);

  // Every side's list must read, even of a side that is not held.
  testing::Values broken = tabs;
  // Side 3 had an empty list and so no mate; a bare number in its place still fails the whole
  // call.
  broken[5].second = num(3);
  auto fixture = bottom_box(kTwoParts, "[joints.base]\ncaptured_bottom = { plate = \"bottom\" }\n", broken);
  EXPECT_EQ(plate_joint_mates(*fixture, kCut, "captured_bottom").error().message, "expected a list of numbers, got 3");
}

TEST(PlateJointMates, EdgeNotchPlateSitsInTheFirstListedSideInRingOrder) {
  testing::Values notch = {{"top.notch_width", num(12)}};
  // The listed sides are 2 and 0, and 0 comes first round the ring, so both opposite lid edges go
  // into "front" and none into "back". The line lies at the wall's top, y = 80; the fit of 2 is
  // the notch width of 12 less the tab width of 10, and the depth is the 6 mm sheet.
  const Mates want = {
      expected_mate(MateKind::EdgeNotch, "lid", {0, 0, 200, 0}, "front", {6, 80, 206, 80}, 2, 6),
      expected_mate(MateKind::EdgeNotch, "lid", {200, 100, 0, 100}, "front", {6, 80, 206, 80}, 2, 6),
  };
  auto fixture = bottom_box(kThreeParts, "[joints.top]\nedge_notch = { plate = \"lid\", tab_width = 10, sides = [2, 0] }\n",
                            notch);
  auto mates = plate_joint_mates(*fixture, kCut, "edge_notch");
  ASSERT_TRUE(mates) << mates.error().message;
  expect_mates_near(*mates, want);
  // A captured_bottom call leaves the notch alone.
  EXPECT_TRUE(plate_joint_mates(*fixture, kCut, "captured_bottom")->empty());

  // A missing `sides` and one that is no list both count as naming no wall, and the message starts
  // with the joint's name, "top". The row without a tab width names a side, so that it gets past
  // this check.
  const struct {
    std::string_view joint;
    std::string error;
  } failures[] = {
      {R"(edge_notch = { plate = "lid", tab_width = 10 })", "top notches no wall"},
      {R"(edge_notch = { plate = "lid", tab_width = 10, sides = 1 })", "top notches no wall"},
      {R"(edge_notch = { plate = "lid", sides = [1] })", "edge_notch has no tab_width"},
      {R"(edge_notch = { plate = "lid", tab_width = 10, sides = [1.5] })", "1.5 is not a whole number from 0 to 1000"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.joint);
    auto failing = bottom_box(kThreeParts, "[joints.top]\n" + std::string(f.joint) + "\n", notch);
    EXPECT_EQ(plate_joint_mates(*failing, kCut, "edge_notch").error().message, f.error);
  }
}

TEST(PlateJointMates, TheFirstFailureDropsEarlierJointsMates) {
  // The first bottom's mates are made, then the second's wall side has no part.
  auto fixture = bottom_box(R"([{ part = "front", at = [0, 2] }, { part = "end", at = [1] }])",
                            "[joints.a]\ncaptured_bottom = { style = \"'rabbet'\", plate = \"lid\" }\n");
  // The plate "lid" is on the cut list, so the joint is not skipped. Side 3 has no part, and the
  // answer is an error without a list, so nothing made for sides 0 to 2 can be seen by the caller.
  EXPECT_EQ(plate_joint_mates(*fixture, kCut, "captured_bottom").error().message, "slotPart must name a part");
  // The condition belongs to the joint's table, beside captured_bottom. A false one skips the
  // joint quietly, as tested above, but a number is not read as true and fails the call.
  auto bad_when = bottom_box(kTwoParts, "[joints.a]\ncaptured_bottom = { plate = \"bottom\" }\nwhen = 3\n");
  EXPECT_EQ(plate_joint_mates(*bad_when, kCut, "captured_bottom").error().message, "expected true or false, got 3");
}

}  // namespace
}  // namespace kolvo::product
