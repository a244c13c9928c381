/*
 * Checks how a run of identical parts is cut into grid blocks, how one block is measured and
 * numbered, and which inputs are refused. Blocks are recorded in a map the caller owns, and the
 * items returned refer to them by negative id, so each test starts with an empty map and looks its
 * blocks up there.
 */
#include "nest/arrays.h"

#include <gtest/gtest.h>

#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace arrays_test {

// Ids run from 0, so a member's id is also its index.
std::vector<NestPart> members(int n) {
  std::vector<NestPart> out;
  for (int i = 0; i < n; ++i) out.push_back(test::part(i, test::rect(0, 0, 30, 20)));
  return out;
}

// The member counts of the items, 1 for a single part.
std::vector<std::size_t> sizes(const std::vector<NestPart>& items, const BlockMap& blocks) {
  std::vector<std::size_t> out;
  for (const NestPart& item : items) out.push_back(item.id >= 0 ? 1 : blocks.at(item.id).members.size());
  return out;
}

// With 5 columns and 4 rows a full block takes 20. Of 47 members, 7 remain after two blocks; they
// need two rows, so 4 columns are used: one full row of 4, then a last row of 3. A lone leftover
// stays a plain part.
TEST(SplitIntoArrays, FullBlocksThenABalancedBlockThenTheLastRow) {
  struct Case {
    int members;
    std::vector<std::size_t> sizes;
    std::vector<std::pair<double, double>> extents;  // of the blocks, in order
  };
  // A full block is 5 * 30 + 4 * 5 = 170 wide and 4 * 20 + 3 * 5 = 95 high.
  const ArrayLayout layout{30, 20, 5, 5, 5, 4, 0};
  const Case cases[] = {
      {47, {20, 20, 4, 3}, {{170, 95}, {170, 95}, {135, 20}, {100, 20}}},
      {8, {8}, {{135, 45}}},
      {21, {20, 1}, {{170, 95}}},
      {20, {20}, {{170, 95}}},
      {1, {1}, {}},
      {2, {2}, {{65, 20}}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    BlockMap blocks;
    auto items = split_into_arrays(members(c.members), layout, blocks);
    ASSERT_TRUE(items) << c.members;
    EXPECT_EQ(sizes(*items, blocks), c.sizes) << c.members;
    std::vector<std::pair<double, double>> extents;
    for (const NestPart& item : *items)
      if (item.id < 0) extents.emplace_back(blocks.at(item.id).width, blocks.at(item.id).height);
    EXPECT_EQ(extents, c.extents) << c.members;
  }
}

TEST(MakeArrayBlock, OffsetsSizeIdsAndRectangle) {
  BlockMap blocks;
  const ArrayLayout layout{30, 20, 5, 5, 5, 4, 1};
  const std::vector<NestPart> seven = members(7);
  // The 4 passed here overrides the layout's 5 columns. Member 5 then falls in column 1 of row 1,
  // at x = 30 + 5 and y = 20 + 5.
  auto first = make_array_block(seven, layout, 4, blocks);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id, -2000000);
  const Block& block = blocks.at(-2000000);
  EXPECT_EQ(block.width, 135);
  EXPECT_EQ(block.height, 45);
  EXPECT_EQ(block.members[5].x, 35);
  EXPECT_EQ(block.members[5].y, 25);
  EXPECT_EQ(block.members[5].turns, 1);
  EXPECT_EQ(block.members[5].part.id, 5);
  EXPECT_EQ(block.members[5].part.outline, seven[5].outline);  // shared, not copied
  EXPECT_EQ(first->outline->vertices(), test::rect(0, 0, 135, 45).vertices());
  EXPECT_TRUE(first->may_quarter_turn);
  auto second = make_array_block(members(2), layout, 2, blocks);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, -2000001);
}

TEST(MakeArrayBlock, NoSizeOrNoColumnIsAFailure) {
  BlockMap blocks;
  auto flat = make_array_block(members(3), {30, 0, 5, 5, 3, 1, 0}, 3, blocks);
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error().kind, NestErrorKind::Message);
  EXPECT_FALSE(flat.error().message.empty());
  // The layout is sound here; only the column argument is zero.
  auto none = make_array_block(members(3), {30, 20, 5, 5, 3, 1, 0}, 0, blocks);
  ASSERT_FALSE(none);
  auto empty_layout = split_into_arrays(members(3), {30, 20, 5, 5, 0, 4, 0}, blocks);
  ASSERT_FALSE(empty_layout);
}

TEST(NextBlockId, CountsDownFromTheRangesFirstId) {
  BlockMap blocks;
  EXPECT_EQ(next_block_id(kFirstSimilarBlockId, blocks), -1000000);
  // This id lies in neither range, yet the next array id moves down by one: the map's entries are
  // counted, whatever their ids.
  blocks[-5];
  EXPECT_EQ(next_block_id(kFirstArrayBlockId, blocks), -2000001);
}

}  // namespace
}  // namespace kolvo::nest
