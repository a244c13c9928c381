/*
 * Checks the bookkeeping that turns a flat list of cut copies into named parts with numbered
 * copies, and the lookups that mates use to find them. Each test starts from a fresh box of three
 * sides and one bottom, then checks labels and error texts or records placements. Parts are
 * addressed by index in order of first appearance, and copies by index within their part.
 */
#include "assembly/builder.h"

#include <gtest/gtest.h>

namespace kolvo::assembly {
namespace builder_test {

std::shared_ptr<const PartGeometry> piece(const char* name) {
  return std::make_shared<const PartGeometry>(PartGeometry(name, geometry::Polygon::rect(0, 0, 10, 10).value(), 3));
}

// A copy number of -1 means that the mate does not say which copy it joins.
TabSlotMate mate(std::string tab, std::string slot, std::int32_t tab_copy, std::int32_t slot_copy) {
  TabSlotMate m;
  m.tabPart = std::move(tab);
  m.slotPart = std::move(slot);
  m.tabCopy = tab_copy;
  m.slotCopy = slot_copy;
  return m;
}

AssemblyBuilder box() {
  const auto side = piece("side");
  const auto bottom = piece("bottom");
  // The bottom sits between the sides on purpose: copies of one name must be gathered even when
  // they are not adjacent. Side becomes part 0 with copies 0 to 2, and bottom becomes part 1.
  const std::vector<BuiltCopy> built{{"side", side}, {"bottom", bottom}, {"side", side}, {"side", side}};
  return AssemblyBuilder::make(built, {});
}

TEST(AssemblyBuilder, NamesCopiesAndLabels) {
  const AssemblyBuilder b = box();
  EXPECT_EQ(b.names, (std::vector<std::string>{"side", "bottom"}));
  ASSERT_EQ(b.copies[0].size(), 3u);
  EXPECT_FALSE(b.placements[0][2].placed());
  // A part cut once needs no number, so its label is the bare name.
  EXPECT_EQ(copy_label("bottom", 0, 1), "bottom");
  EXPECT_EQ(copy_label("side", 0, 3), "side_0");
  EXPECT_EQ(copy_label("side", 2, 3), "side_2");
  EXPECT_EQ(joint_label(mate("side", "bottom", -1, -1)), "TabSlot mate side -> bottom");
  EXPECT_EQ(parts_of_piece(b, "side"), (std::vector<std::string>{"side"}));
  EXPECT_EQ(piece_of_part(b, "bottom"), "bottom");
}

TEST(AssemblyBuilder, LookupMessages) {
  const AssemblyBuilder b = box();
  const TabSlotMate any = mate("side", "bottom", -1, -1);
  // Names are matched with their case, so Side does not find side.
  auto missing = part_index(b, "Side");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no part named \"Side\"");
  auto foreign = part_index_for_joint(b, any, "lid");
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message, "the TabSlot mate side -> bottom names a part not in the cut list: lid");

  struct Case {
    TabSlotMate joint;
    JointSide side;
    std::size_t part;
    const char* error;  // empty: copy 0 expected... or the copy below
    std::size_t copy;
  };
  // An unnamed copy resolves to 0 for the bottom, which is cut once, but is ambiguous for the
  // side, which is cut three times. Copy 3 is one past the last side. Part index 7 does not exist
  // and must give an error with a blank name and a count of 0.
  const Case cases[] = {
      {any, JointSide::Slot, 1, "", 0},
      {any, JointSide::Tab, 0, "the TabSlot mate side -> bottom must name which copy of side it lays", 0},
      {mate("side", "bottom", 2, -1), JointSide::Tab, 0, "", 2},
      {mate("side", "bottom", 3, -1), JointSide::Tab, 0, "the TabSlot mate side -> bottom names copy 3 of side, cut 3 time(s)", 0},
      {mate("side", "bottom", -1, 1), JointSide::Slot, 1, "the TabSlot mate side -> bottom names copy 1 of bottom, cut 1 time(s)", 0},
      {mate("side", "bottom", 0, -1), JointSide::Tab, 7, "the TabSlot mate side -> bottom names copy 0 of , cut 0 time(s)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto copy = joint_copy(b, c.joint, c.side, c.part);
    if (*c.error == '\0') {
      ASSERT_TRUE(copy) << copy.error().message;
      EXPECT_EQ(*copy, c.copy);
    } else {
      ASSERT_FALSE(copy);
      EXPECT_EQ(copy.error().message, c.error);
    }
  }
  EXPECT_FALSE(check_joint_copy(b, any, 0, -2));
}

TEST(AssemblyBuilder, PlacementsOnlyLandOnExistingCopies) {
  AssemblyBuilder b = box();
  set_copy_placement(b, 0, 1, CopyPlacement{b.copies[0][1], {}});
  // Side has copies 0 to 2 and there is no part 5, so this call and the next must change nothing.
  set_copy_placement(b, 0, 3, CopyPlacement{b.copies[0][0], {}});
  set_copy_placement(b, 5, 0, CopyPlacement{b.copies[0][0], {}});
  EXPECT_TRUE(b.placements[0][1].placed());
  EXPECT_FALSE(b.placements[0][0].placed());
  // Placing a copy does not mark its piece as placed; that is a separate record, set only by
  // mark_piece_placed.
  EXPECT_FALSE(piece_is_placed(b, "side"));
  mark_piece_placed(b, "side");
  EXPECT_TRUE(piece_is_placed(b, "side"));
}

}  // namespace
}  // namespace kolvo::assembly
