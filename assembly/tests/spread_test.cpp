/*
 * Checks how spread_across_joint places copies on one side of a tab-and-slot joint from copies
 * already placed on the other. Each test builds an AssemblyBuilder with no placements, seeds some
 * by hand and then calls the function on it. The outcome is an error, true when a copy was placed,
 * or false when nothing changed. The builder keeps what earlier calls placed, so the order of
 * calls within a test matters.
 */
#include "assembly/spread.h"

#include <gtest/gtest.h>

namespace kolvo::assembly {
namespace spread_test {

using part::Frame3;
using part::MateKind;

std::shared_ptr<const PartGeometry> board(const char* name, double t) {
  return std::make_shared<const PartGeometry>(PartGeometry(name, geometry::Polygon::rect(0, 0, 60, 40).value(), t));
}

// A copy number of -1 leaves the copy open, while 0 or more names one. Edge and slot line are both
// 40 long and run along x, so the joint shifts the side without turning it within its plane.
TabSlotMate tab_slot(std::int32_t tab_copy, std::int32_t slot_copy) {
  TabSlotMate m;
  m.kind = MateKind::TabSlot;
  m.tabPart = "side";
  m.slotPart = "bottom";
  m.tabEdge = {{{0, 0}, {40, 0}}};
  m.slotLine = {{{10, 20}, {50, 20}}};
  m.tabCopy = tab_copy;
  m.slotCopy = slot_copy;
  return m;
}

// Sides are listed first, so index 0 is the side and 1 the bottom in copies and placements.
AssemblyBuilder built(int sides, int bottoms) {
  const auto side = board("side", 4);
  const auto bottom = board("bottom", 6);
  std::vector<BuiltCopy> copies;
  for (int i = 0; i < sides; ++i) copies.push_back({"side", side});
  for (int i = 0; i < bottoms; ++i) copies.push_back({"bottom", bottom});
  return AssemblyBuilder::make(copies, {});
}

TEST(SpreadAcrossJoint, PlacesTheFarCopyOnceFromThePlacedNearSide) {
  // Nothing placed on the near side: nothing happens.
  AssemblyBuilder b = built(1, 1);
  auto none = spread_across_joint(b, tab_slot(-1, -1), false);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  // The bottom placed: the one side goes onto it, and asking again adds nothing.
  set_copy_placement(b, 1, 0, {b.copies[1][0], Frame3{}});
  // With false as the last argument the placed slot copy places the tab copy; with true it goes
  // from tab to slot.
  auto first = spread_across_joint(b, tab_slot(-1, -1), false);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_TRUE(*first);
  // x is where the slot line starts; the side's 4 mm thickness is centred on the line at y = 20,
  // giving 18; z is the bottom's 6 mm top.
  EXPECT_EQ(b.placements[0][0].frame.origin, (part::Vec3{10, 18, 6}));
  auto again = spread_across_joint(b, tab_slot(-1, -1), false);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST(SpreadAcrossJoint, AnyCopyToAnyCopyOnlyWhereItIsPlain) {
  // Two sides placed apart, one bottom: the first side places it, the second
  // disagrees but cannot say which copy it means, so it is left as it is.
  AssemblyBuilder two_to_one = built(2, 1);
  set_copy_placement(two_to_one, 0, 0, {two_to_one.copies[0][0], Frame3{}});
  set_copy_placement(two_to_one, 0, 1, {two_to_one.copies[0][1], Frame3{{500, 0, 0}}});
  auto placed = spread_across_joint(two_to_one, tab_slot(-1, -1), true);
  ASSERT_TRUE(placed) << placed.error().message;
  EXPECT_TRUE(*placed);
  const Frame3 first = two_to_one.placements[1][0].frame;
  auto again = spread_across_joint(two_to_one, tab_slot(-1, -1), true);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(two_to_one.placements[1][0].frame, first);

  // Two and two: never placed, however often asked.
  AssemblyBuilder two_to_two = built(2, 2);
  set_copy_placement(two_to_two, 0, 0, {two_to_two.copies[0][0], Frame3{}});
  for (int pass = 0; pass < 3; ++pass) {
    auto r = spread_across_joint(two_to_two, tab_slot(-1, -1), true);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
  }
  EXPECT_FALSE(two_to_two.placements[1][0].placed());
}

TEST(SpreadAcrossJoint, NamedCopiesThatDisagreeFail) {
  AssemblyBuilder b = built(1, 2);
  set_copy_placement(b, 1, 0, {b.copies[1][0], Frame3{}});
  set_copy_placement(b, 0, 0, {b.copies[0][0], Frame3{{300, 0, 0}}});
  // Bottom 0 wants a side at (10, 18, 6), but the one side lies at x = 300 and no unplaced copy is
  // left to put there.
  auto full = spread_across_joint(b, tab_slot(-1, 0), false);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message,
            "the TabSlot mate side -> bottom places another copy of side, but the cut list has 1 and none placed "
            "lies where it says");
  // Naming the side as well changes the complaint: it is now copy 0 itself that lies in the wrong
  // place.
  auto wrong = spread_across_joint(b, tab_slot(0, 0), false);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "the TabSlot mate side -> bottom puts copy 0 of side elsewhere than it lies");
  // Copy numbers count from 0 and two bottoms are cut, so 5 is out of range and fails before any
  // placing.
  auto missing = spread_across_joint(b, tab_slot(0, 5), true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "the TabSlot mate side -> bottom names copy 5 of bottom, cut 2 time(s)");
  TabSlotMate stranger = tab_slot(-1, -1);
  stranger.slotPart = "lid";
  auto foreign = spread_across_joint(b, stranger, true);
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message, "the TabSlot mate side -> lid names a part not in the cut list: lid");
}

}  // namespace
}  // namespace kolvo::assembly
