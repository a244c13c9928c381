// The pin row's validity messages and the choice of the dowel pair a board sits on.
#include "document/settings/pin_row_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kolvo::document {
namespace pin_row_checks_test {

// Fills in the fields that the cases vary; overcut and the rest keep the defaults of PinRow.
PinRow row_of(std::vector<double> holes, double row_y, double edge, double d, double fit) {
  PinRow row;
  row.holes = std::move(holes);
  row.row_y = row_y;
  row.edge = edge;
  row.d = d;
  row.fit = fit;
  return row;
}

// The radius r is (d + fit) / 2, here 3.05 for 6 and 0.1. The hole is checked before the row and
// the row before the board's bottom edge, and the first rule that fails gives the message. With
// fewer than two holes there is no row, and nothing is refused.
TEST(PinRowChecks, RulesInOrderWithTheirSentences) {
  const struct {
    const char* what;
    PinRow row;
    std::string message;  // empty: accepted
  } cases[] = {
      {"one hole, however bad", row_of({-5}, -5, 50, 6, 0), ""},
      {"no holes", row_of({}, 0, 0, 6, 0), ""},
      {"usable", row_of({50, 250}, 40, 30, 6, 0.1), ""},
      {"hole exactly r from the origin", row_of({3.05, 250}, 40, 30, 6, 0.1), ""},
      {"row exactly r up, edge equal to the row", row_of({50, 250}, 3.05, 3.05, 6, 0.1), ""},
      {"first hole past the origin", row_of({3, 250}, 40, 30, 6, 0.1), "the hole at X 3.0 runs past the machine's origin"},
      {"the first rule wins", row_of({1, 250}, 1, 30, 6, 0.1), "the hole at X 1.0 runs past the machine's origin"},
      {"row past the origin", row_of({50, 250}, 2.96, 1, 6, 0), "the row at Y 3.0 runs past the machine's origin"},
      {"board below the origin", row_of({50, 250}, 10, 30, 6, 0),
       "a board's bottom edge would sit at Y -20.0, past the machine's origin"},
      {"hole off the board's bottom", row_of({50, 250}, 40, 2.5, 6, 0.125),
       "a 6.13 mm hole 2.5 mm up a board runs off its bottom edge"},
  };
  for (const auto& c : cases) {
    const Status status = check_pin_row(c.row);
    if (c.message.empty()) {
      EXPECT_TRUE(status) << c.what << ": " << (status ? "" : status.error().message);
    } else {
      ASSERT_FALSE(status) << c.what;
      // Messages round the values, so 2.96 is reported as 3.0 and 6.125 as 6.13, while the
      // comparison uses the unrounded numbers.
      EXPECT_EQ(status.error().message, c.message) << c.what;
    }
  }
}

// The last number is half the wanted spacing, matched within a small tolerance, and a pair's
// midpoint must not be less than half the board's width. With holes at 20, 60, 100 and 140, a
// width of 100 and a half of 20, the midpoints are 40, 80 and 120; 40 is below 50, and 80 is
// nearest the middle of the row.
TEST(PinRowChecks, SeatsTheMostCentralPairThatKeepsTheBoardOnTheMachine) {
  using Pair = std::optional<std::pair<double, double>>;
  const struct {
    const char* what;
    std::vector<double> holes;
    double width, half;
    Pair pair;
  } cases[] = {
      {"one hole", {100}, 10, 0, std::nullopt},
      {"none", {}, 10, 0, std::nullopt},
      {"left pair would run past the origin", {20, 60, 100, 140}, 100, 20, Pair{{60, 100}}},
      {"equally central: the smaller midpoint", {0, 40, 80}, 10, 20, Pair{{0, 40}}},
      {"no pair that far apart", {0, 40, 80}, 10, 30, std::nullopt},
      {"the whole row", {0, 40, 80}, 10, 40, Pair{{0, 80}}},
      {"spacing within 1e-9", {0, 40 + 5e-10, 80}, 10, 20, Pair{{0, 40 + 5e-10}}},
      {"spacing off by more", {0, 40 + 2e-9}, 10, 20, std::nullopt},
      {"midpoint just within the slack", {0, 100}, 100 + 1e-9, 50, Pair{{0, 100}}},
      {"midpoint left of the board's half", {0, 100}, 100 + 4e-9, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seat_pin_pair(c.holes, c.width, c.half), c.pair) << c.what;
  }
}

TEST(PinRowChecks, HugeHolesDoNotOverflowTheMidpoint) {
  // The plain sum of the two positions is past the largest double.
  const std::vector<double> holes = {1e307, 1.75e308};
  // The sum is 1.85e308 and becomes infinite; this keeps the test from passing with numbers too
  // small to show it.
  ASSERT_GT(holes[0] + holes[1], std::numeric_limits<double>::max());
  // The halved difference is 8.25e307 and the midpoint 9.25e307, past half the width, so the pair
  // is accepted if the midpoint is worked out without the plain sum.
  const auto pair = seat_pin_pair(holes, 1e308, (holes[1] - holes[0]) / 2.0);
  ASSERT_TRUE(pair);
  EXPECT_EQ(*pair, std::pair(holes[0], holes[1]));
}

}  // namespace
}  // namespace kolvo::document
