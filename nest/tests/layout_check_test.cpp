// The layout check must itself fail on bad layouts, or the nest tests that run
// it prove nothing.
#include "nest/tests/layout_check/layout_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nest/tests/test_shapes.h"

namespace kolvo::nest::layout_check {
namespace layout_check_test {

using test::part;
using test::rect;

NestOptions board_options() { return NestOptions{{}, 200, 100, 3, 5, 1, 3}; }

std::vector<NestPart> two_squares() { return {part(0, rect(0, 0, 20, 20)), part(1, rect(0, 0, 20, 20), {}, false)}; }

NestResult on_one_board(std::vector<Placement> placements, std::vector<std::uint32_t> unplaced = {}) {
  return NestResult{{NestBoard{std::move(placements), {200, 100}}}, std::move(unplaced)};
}

TEST(LayoutCheck, PassesAGoodLayoutAndNamesEachFault) {
  const std::vector<NestPart> parts = two_squares();
  EXPECT_TRUE(check_layout(parts, board_options(), on_one_board({{5, 5, 0, 0}, {28, 5, 1, 0}})).empty());
  EXPECT_TRUE(check_layout(parts, board_options(), on_one_board({{5, 5, 0, 0}}, {1})).empty());

  struct Case {
    const char* what;
    NestResult result;
  };
  const Case cases[] = {
      {"overlapping", on_one_board({{5, 5, 0, 0}, {15, 5, 1, 0}})},
      {"closer than the spacing", on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})},
      {"within the margin", on_one_board({{4, 5, 0, 0}, {40, 5, 1, 0}})},
      {"beyond the board", on_one_board({{5, 5, 0, 0}, {176, 5, 1, 0}})},
      {"a quarter turn the part may not take", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 1}})},
      {"placed twice", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}, {80, 5, 1, 0}})},
      {"placed and unplaced", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}}, {1})},
      {"missing", on_one_board({{5, 5, 0, 0}})},
      {"an unknown id", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}}, {7})},
      {"a board of another size", NestResult{{NestBoard{{{5, 5, 0, 0}, {40, 5, 1, 0}}, {100, 100}}}, {}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(check_layout(parts, board_options(), c.result).empty()) << c.what;
}

TEST(LayoutCheck, KeepOutsHolesAndArraysGetTheirOwnGaps) {
  NestOptions options = board_options();
  options.keep_outs.push_back({100, 0, 50, 50});
  const std::vector<NestPart> squares = two_squares();
  EXPECT_FALSE(check_layout(squares, options, on_one_board({{5, 5, 0, 0}, {90, 5, 1, 0}})).empty());
  EXPECT_TRUE(check_layout(squares, options, on_one_board({{5, 5, 0, 0}, {153.5, 5, 1, 0}})).empty());

  // Inside a hole the in-hole clearance (1) holds, not the spacing.
  const std::vector<NestPart> framed{part(0, rect(0, 0, 60, 60), {rect(10, 10, 40, 40)}), part(1, rect(0, 0, 20, 20))};
  EXPECT_TRUE(check_layout(framed, options, on_one_board({{5, 5, 0, 0}, {16.5, 16.5, 1, 0}})).empty());
  EXPECT_FALSE(check_layout(framed, options, on_one_board({{5, 5, 0, 0}, {14, 16, 1, 0}})).empty());

  // Identical parts flagged for arrays keep the second gap.
  options.keep_outs.clear();
  options.spacing_b = 0.5;
  std::vector<NestPart> cells{part(0, rect(0, 0, 20, 20)), part(1, rect(0, 0, 20, 20))};
  EXPECT_FALSE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})).empty());
  for (NestPart& c : cells) c.spacing_b_x = true;
  EXPECT_TRUE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})).empty());
  EXPECT_FALSE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {24, 5, 1, 0}})).empty());
}

// Discs measured along the diagonal, where chords of their arcs would stand
// furthest inside: a pair exactly at the gap passes, 0.01 mm closer fails.
TEST(LayoutCheck, MeasuresGapsOnTheTrueArcs) {
  for (const double spacing : {0.1, 3.4, 10.0}) {
    NestOptions options = board_options();
    options.spacing = spacing;
    const std::vector<NestPart> discs{part(0, *geometry::Polygon::circle(0, 0, 10)),
                                      part(1, *geometry::Polygon::circle(0, 0, 10))};
    const double at = (20 + spacing) / std::sqrt(2.0);
    const double closer = (20 + spacing - 0.01) / std::sqrt(2.0);
    EXPECT_TRUE(check_layout(discs, options, on_one_board({{5, 5, 0, 0}, {5 + at, 5 + at, 1, 0}})).empty()) << spacing;
    EXPECT_FALSE(check_layout(discs, options, on_one_board({{5, 5, 0, 0}, {5 + closer, 5 + closer, 1, 0}})).empty())
        << spacing;
  }
}

}  // namespace
}  // namespace kolvo::nest::layout_check
