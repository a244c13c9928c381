/*
 * Checks the steps by which repeated parts become arrays: parts of the same size are grouped, the
 * grid with the most cells is chosen for a group, and the pass places those grids with the
 * left-over parts. The first two steps are tested alone with tables of cases, the pass from end to
 * end. The layout and pass results are read on two levels: the outer one says whether the call
 * failed, the inner one whether there is an array at all. The pass tests empty the nest caches
 * first, so that no earlier test's outcome answers for them.
 */
#include <gtest/gtest.h>

#include "nest/arrays.h"
#include "nest/pass.h"
#include "nest/search/nest_caches.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"

namespace kolvo::nest {
namespace array_pass_test {

using test::part;
using test::rect;

// Keeps the order of the groups and of the ids within them, so the comparisons below also pin down
// order. An empty group would show as an empty list, since its entry is added before its members
// are read.
std::vector<std::vector<std::int32_t>> ids_of(const std::vector<std::vector<NestPart>>& groups) {
  std::vector<std::vector<std::int32_t>> out;
  for (const auto& g : groups) {
    out.emplace_back();
    for (const NestPart& p : g) out.back().push_back(p.id);
  }
  return out;
}

// A member that could lie in another part's hole is worth more there than in a grid, so the
// expected groups lose one member from the end for each such hole, and each one that leaves
// becomes a group of its own right after the rest.
TEST(GroupIdenticalParts, GathersBySizeAndAreaThenSplitsOffMembersForHoles) {
  using Groups = std::vector<std::vector<std::int32_t>>;
  struct Case {
    const char* what;
    std::vector<NestPart> parts;
    Groups groups;
  };
  const Case cases[] = {
      {"equal bounds and area, anywhere in the list",
       {part(0, rect(0, 0, 30, 20)), part(1, rect(5, 5, 20, 30)), part(2, rect(9, 9, 30, 20)),
        part(3, rect(0, 0, 30, 20 + 1e-9))},
       {{0, 2, 3}, {1}}},
      {"pairs only with pairs, and the quarter-turn flag must agree",
       {part(0, rect(0, 0, 30, 20)), part(-2, rect(0, 0, 30, 20)), part(1, rect(0, 0, 30, 20), {}, false),
        part(-3, rect(0, 0, 30, 20))},
       {{0}, {-2, -3}, {1}}},
      {"five members and a part with two holes that each take one: the last two leave",
       {part(0, rect(0, 0, 10, 10)), part(1, rect(0, 0, 10, 10)), part(2, rect(0, 0, 10, 10)),
        part(3, rect(0, 0, 10, 10)), part(4, rect(0, 0, 10, 10)),
        part(5, rect(0, 0, 60, 30), {rect(2, 2, 20, 20), rect(30, 2, 16, 16)})},
       {{0, 1, 2}, {3}, {4}, {5}}},
      {"a hole too small by the clearance takes none",
       {part(0, rect(0, 0, 10, 10)), part(1, rect(0, 0, 10, 10)), part(2, rect(0, 0, 60, 30), {rect(2, 2, 15.9, 16)})},
       {{0, 1}, {2}}},
      {"the group's own holes do not count",
       {part(0, rect(0, 0, 10, 10), {rect(0, 0, 30, 30)}), part(1, rect(0, 0, 10, 10)), part(2, rect(0, 0, 10, 10))},
       {{0, 1, 2}}},
      {"a turnable member fits a hole across",
       {part(0, rect(0, 0, 60, 40), {rect(2, 2, 14, 34)}), part(3, rect(0, 0, 28, 8)), part(4, rect(0, 0, 28, 8))},
       {{0}, {3}, {4}}},
      {"... an unturnable one does not",
       {part(0, rect(0, 0, 60, 40), {rect(2, 2, 14, 34)}), part(3, rect(0, 0, 28, 8), {}, false),
        part(4, rect(0, 0, 28, 8), {}, false)},
       {{0}, {3, 4}}},
  };
  // The 3 is the clearance, needed on both sides: a 10 x 10 part wants a hole of 10 + 2 * 3 = 16
  // each way, so 16 x 16 takes it and 15.9 x 16 does not. The 28 x 8 part wants 34 x 14, which the
  // 14 x 34 hole offers only after a quarter turn.
  for (const Case& c : cases) EXPECT_EQ(ids_of(group_identical_parts(c.parts, 3)), c.groups) << c.what;

  // The split counts holes: with four holes for a group of three, all leave.
  std::vector<NestPart> parts = {part(0, rect(0, 0, 10, 10)), part(1, rect(0, 0, 10, 10)),
                                 part(2, rect(0, 0, 10, 10))};
  // Each 17 x 17 hole exceeds the 16 needed, so there are more holes than members, and the split
  // must stop at the group's size.
  parts.push_back(part(9, rect(0, 0, 100, 30),
                       {rect(2, 2, 17, 17), rect(22, 2, 17, 17), rect(42, 2, 17, 17), rect(62, 2, 17, 17)}));
  EXPECT_EQ(ids_of(group_identical_parts(parts, 3)), (Groups{{0}, {1}, {2}, {9}}));
}

// Cells along a side are floor((usable + gap) / (cell + gap)), as the last cell needs no gap after
// it. For the 60 x 20 part on 100 x 70 that is 1 x 3 unturned and 4 x 1 turned, so the turn wins;
// on equal counts the unturned grid stays.
TEST(BestArrayLayout, MostCellsUnturnedFirst) {
  struct Case {
    const char* what;
    NestPart part;
    SearchSettings settings;
    std::optional<ArrayLayout> layout;
  };
  // On the 100 x 10 board each flagged part fits one way only, this one unturned and the tall one
  // turned, so the orientation is forced and the gaps alone are under test.
  NestPart flagged = part(0, rect(0, 0, 30, 10));
  flagged.spacing_b_x = true;
  NestPart flagged_tall = part(0, rect(0, 0, 10, 30));
  flagged_tall.spacing_b_x = true;
  flagged_tall.may_quarter_turn = true;
  const Case cases[] = {
      {"usable 100, width 30, gap 5: floor(105 / 35) = 3 columns", part(0, rect(0, 0, 30, 200), {}, false),
       {110, 220, 5, 5, 0, 0}, ArrayLayout{30, 200, 5, 5, 3, 1, 0}},
      {"4 x 2 unturned against 2 x 4 turned: unturned", part(0, rect(0, 0, 20, 40)), {100, 100, 5, 0, 0, 0},
       ArrayLayout{20, 40, 5, 5, 4, 2, 0}},
      {"turned when that gives more cells", part(0, rect(0, 0, 60, 20)), {100, 70, 5, 0, 0, 0},
       ArrayLayout{20, 60, 5, 5, 4, 1, 1}},
      {"the x flag takes the second gap along x", flagged, {100, 10, 5, 0, 0, 0}, ArrayLayout{30, 10, 0, 5, 3, 1, 0}},
      {"turned, the x flag applies along y", flagged_tall, {100, 10, 5, 0, 0, 0}, ArrayLayout{30, 10, 5, 0, 3, 1, 1}},
      {"too large either way", part(0, rect(0, 0, 120, 120)), {100, 100, 5, 0, 0, 0}, std::nullopt},
      {"a NaN area fits nothing", part(0, rect(0, 0, 10, 10)), {std::nan(""), 100, 5, 0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    // An area that fits nothing, NaN included, must come back as a success holding no layout, not
    // as a failure.
    auto layout = best_array_layout(c.part, c.settings);
    ASSERT_TRUE(layout) << c.what;
    ASSERT_EQ(layout->has_value(), c.layout.has_value()) << c.what;
    if (!c.layout) continue;
    const ArrayLayout& a = **layout;
    const ArrayLayout& e = *c.layout;
    EXPECT_EQ(a.cell_width, e.cell_width) << c.what;
    EXPECT_EQ(a.cell_height, e.cell_height) << c.what;
    EXPECT_EQ(a.gap_x, e.gap_x) << c.what;
    EXPECT_EQ(a.gap_y, e.gap_y) << c.what;
    EXPECT_EQ(a.columns, e.columns) << c.what;
    EXPECT_EQ(a.rows, e.rows) << c.what;
    EXPECT_EQ(a.turns, e.turns) << c.what;
  }
}

TEST(RunArrayPass, ThreeIdenticalPartsFormAnArrayTwoNever) {
  clear_nest_caches();
  // The options below repeat these numbers for the layout check; change both together, or the
  // check measures against other gaps than the pass used.
  const SearchSettings settings{200, 100, 4, 0, 4, 4};
  auto three = run_array_pass({part(0, rect(0, 0, 40, 30)), part(1, rect(0, 0, 40, 30)), part(2, rect(0, 0, 40, 30)),
                               part(3, rect(0, 0, 15, 15))},
                              {}, settings, {}, {});
  ASSERT_TRUE(three);
  ASSERT_TRUE(*three);
  // Counts the parts inside arrays, not the arrays; the 15 x 15 part is left out.
  EXPECT_EQ((*three)->grouped, 3u);
  ASSERT_EQ((*three)->boards.size(), 1u);
  EXPECT_EQ((*three)->boards[0].size(), 4u);  // the block expanded into its three parts, and the single one
  NestOptions options;
  options.board_width = 200;
  options.board_length = 100;
  options.spacing = 4;
  options.in_hole_clearance = 4;
  options.spacing_b = 4;
  const std::vector<NestPart> parts = {part(0, rect(0, 0, 40, 30)), part(1, rect(0, 0, 40, 30)),
                                       part(2, rect(0, 0, 40, 30)), part(3, rect(0, 0, 15, 15))};
  EXPECT_TRUE(layout_check::check_layout(parts, options, test::as_nest_result(**three, options)).empty());

  auto two = run_array_pass({part(0, rect(0, 0, 40, 30)), part(1, rect(0, 0, 40, 30))}, {}, settings, {}, {});
  ASSERT_TRUE(two);
  EXPECT_FALSE(*two);
  // 240 exceeds both sides of the 200 x 100 board, so three members are enough but no cell fits.
  auto too_large = run_array_pass({part(0, rect(0, 0, 240, 30)), part(1, rect(0, 0, 240, 30)),
                                   part(2, rect(0, 0, 240, 30))},
                                  {}, settings, {}, {});
  ASSERT_TRUE(too_large);
  EXPECT_FALSE(*too_large);
}

// A plan lists the chunk sizes and then the number of singles, here adding up to the five members.
// It may ask for a chunk of two, which the pass does not form without a plan.
TEST(RunArrayPass, APlanSplitsTheNamedGroupIntoChunksAndSingles) {
  clear_nest_caches();
  const SearchSettings settings{300, 200, 4, 0, 4, 4};
  std::vector<NestPart> parts;
  for (int i = 0; i < 5; ++i) parts.push_back(part(i, rect(0, 0, 40, 30)));
  struct Case {
    ArrayPlan plan;
    std::uint64_t grouped;
  };
  const Case cases[] = {{{{3, 2}, 0}, 5}, {{{4}, 1}, 4}, {{{2}, 3}, 2}};
  for (const Case& c : cases) {
    auto pass = run_array_pass(parts, {}, settings, {}, {{0, c.plan}});
    ASSERT_TRUE(pass && *pass);
    // Only chunk members count: {4} with one single gives 4.
    EXPECT_EQ((*pass)->grouped, c.grouped);
    std::size_t placed = 0;
    // Summed over the boards, because the singles must be placed too and the test does not fix
    // which board takes them.
    for (const auto& board : (*pass)->boards) placed += board.size();
    EXPECT_EQ(placed, 5u);
  }
  // A plan for a group without an array leaves it single: no arrays at all.
  auto single = run_array_pass({part(0, rect(0, 0, 400, 30)), part(1, rect(0, 0, 400, 30)),
                                part(2, rect(0, 0, 400, 30))},
                               {}, settings, {}, {{0, {{2}, 1}}});
  ASSERT_TRUE(single);
  EXPECT_FALSE(*single);
}

}  // namespace
}  // namespace kolvo::nest
