#include "part/piece_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kolvo::part {
namespace piece_name_test {

TEST(PieceName, ReadsItemPartAndCopyAndWritesThemBack) {
  struct Case {
    const char* name;
    std::optional<PieceName> want;
  };
  const Case cases[] = {
      {"0/side#0", PieceName{"side", 0, 0}},
      {"12/a/b#c#3", PieceName{"a/b#c", 12, 3}},
      {"1/#2", PieceName{"", 1, 2}},
      {"2147483647/x#0", PieceName{"x", 2147483647u, 0}},
      {"2147483648/x#0", std::nullopt},
      {"side#0", std::nullopt},
      {"0/side", std::nullopt},
      {"0#1/side", std::nullopt},
      {"/side#0", std::nullopt},
      {"0/side#", std::nullopt},
      {"+1/side#0", std::nullopt},
      {"1/side#-0", std::nullopt},
      {"١/side#0", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_piece_id(c.name), c.want) << c.name;
    if (c.want) {
      EXPECT_EQ(parse_piece_id(format_piece_name(*c.want)), c.want) << c.name;
    }
  }
  // Written without leading zeros, read with them.
  EXPECT_EQ(format_piece_name(7, "lid", 12), "7/lid#12");
  EXPECT_EQ(parse_piece_id("007/lid#012"), (PieceName{"lid", 7, 12}));
  EXPECT_EQ(format_piece_name(*parse_piece_id("007/lid#012")), "7/lid#12");
}

// Keys stay as files carry them; people read spaces, and a tray's row
// dividers by the bays they span counted from 1.
TEST(PieceName, ShownPartNamesCountRowDividerBaysFromOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"left_side", "left side"},
      {"row_divider_0_1", "row divider 1-2"},
      {"row_divider_2", "row divider 3"},
      {"row_divider_9_10", "row divider 10-11"},
      // Cross dividers are keyed from 1 already; other numbers are the product's own.
      {"cross_divider_1", "cross divider 1"},
      {"bay_0", "bay 0"},
      {"d6", "d6"},
      // Not a generated key after all: shown as written.
      {"row_divider_x", "row divider x"},
      {"row_divider_1_", "row divider 1 "},
      {"row_divider_", "row divider "},
      {"", ""},
  };
  for (const auto& [key, shown] : cases) EXPECT_EQ(shown_part_name(key), shown) << key;
}

// A bare key beside its mirrored twin names the other hand; alone, or beside
// both hands, it is shown as written.
TEST(ShownPartName, ABareKeyBesideItsTwinIsTheOtherHand) {
  const std::vector<std::string> stand{"cheek", "right_cheek", "back", "front", "floor"};
  EXPECT_EQ(shown_part_name_among("cheek", stand), "left cheek");
  EXPECT_EQ(shown_part_name_among("right_cheek", stand), "right cheek");
  EXPECT_EQ(shown_part_name_among("back", stand), "back");
  const std::vector<std::string> bin{"left_side", "side"};
  EXPECT_EQ(shown_part_name_among("side", bin), "right side");
  const std::vector<std::string> both{"left_side", "side", "right_side"};
  EXPECT_EQ(shown_part_name_among("side", both), "side");
  EXPECT_EQ(shown_part_name_among("cheek", std::vector<std::string>{"cheek"}), "cheek");
}

}  // namespace
}  // namespace kolvo::part
