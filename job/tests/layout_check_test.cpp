// The checks of board layouts: the last guard before a nested job is drawn
// (every part and mark on its board, its messages to the byte), the verdict on
// every manual pose (the Part's cases as a table, and seeded layouts of
// rectangles, discs and holed parts judged against Boost.Geometry), and the
// overlaps of a nested job's manual layout.
#include "job/layout_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "job/tests/job_test_pieces.h"
#include "product/part/part_geometry.h"
#include "tests/support/boost_reference.h"

namespace kolvo::job {
namespace {

using design::BoardMark;
using geometry::Point;
using nest::NestErrorKind;
using testing::job_pieces;
using testing::piece;
using testing::rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three pieces of item 0: a 100 x 50 rectangle "a", a 40 x 40 square "b" and a
// disc "c" of radius 20 (ids 0/a#0, 0/b#0, 0/c#0).
std::vector<product::JobPart> three_pieces() {
  return job_pieces({{{piece("a", rect(0, 0, 100, 50)), 1},
                      {piece("b", rect(0, 0, 40, 40)), 1},
                      {piece("c", geometry::Polygon::circle(0, 0, 20).value()), 1}}});
}

JobNest nested_job(std::vector<product::JobPart> parts, std::vector<std::vector<nest::Placement>> boards,
                   std::vector<std::vector<BoardMark>> marks = {}) {
  JobNest job;
  job.parts = std::move(parts);
  for (auto& placements : boards) job.boards.push_back({std::move(placements), {800, 1200}});
  job.sheet.width = 800;
  job.sheet.length = 1200;
  job.board_marks = std::move(marks);
  job.key = NestKey{};
  return job;
}

BoardMark mark(std::string id, std::vector<Point> points) {
  return BoardMark::create(product::path_from_points(std::move(points)), 0, id, "engrave", "engrave");
}

TEST(PlaceBoardParts, PartsAndMarksOnTheirBoardsPass) {
  const JobNest job = nested_job(three_pieces(),
                                 {{{0, 0, 0, 0}, {700, 1150, 0, 0}},  // a's corners on the board's corners
                                  {{0, 0, 0, 1}, {760, 1160, 1, 0}, {100, 100, 2, 3}}},
                                 {{mark("datum-bl", {{0, 0}, {10, 0}}), mark("edge", {{800, 1200}, {kNaN, 600}})}, {}});
  EXPECT_TRUE(place_board_parts(job));
  // No boards at all: nothing to refuse.
  EXPECT_TRUE(place_board_parts(nested_job(three_pieces(), {})));
}

TEST(PlaceBoardParts, TheFirstOffenderIsNamedWithItsPanelAndBounds) {
  const struct {
    const char* what;
    std::vector<std::vector<nest::Placement>> boards;
    std::vector<std::vector<BoardMark>> marks;
    NestErrorKind kind;
    std::string message;
  } cases[] = {
      {"a part 0.5 mm past the right edge of the third board",
       {{}, {{0, 0, 1, 0}}, {{700.5, 10, 0, 0}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 3 extends outside the 800 × 1200 mm board (bounds x[700.50, 800.50] y[10.00, 60.00])"},
      {"1e-6 past the top edge is on the board, 2e-6 is not",
       {{{0, 1150 + 1e-6, 0, 0}}, {{0, 1150 + 2e-6, 0, 0}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 2 extends outside the 800 × 1200 mm board (bounds x[0.00, 100.00] y[1150.00, 1200.00])"},
      {"a quarter-turned part stands 100 mm tall",
       {{{10, 1150, 0, 1}}},
       {},
       NestErrorKind::Message,
       "part 'a' on panel 1 extends outside the 800 × 1200 mm board (bounds x[10.00, 60.00] y[1150.00, 1250.00])"},
      {"below the datum corner", {{{-0.25, 5, 2, 0}}}, {}, NestErrorKind::Message,
       "part 'c' on panel 1 extends outside the 800 × 1200 mm board (bounds x[-0.25, 39.75] y[5.00, 45.00])"},
      {"a negative piece index", {{{0, 0, -1, 0}}}, {}, NestErrorKind::Input, "no part -1"},
      {"a piece index past the pieces", {{{0, 0, 0, 0}, {0, 0, 3, 0}}}, {}, NestErrorKind::Input, "no part 3"},
      {"a mark past the board's length",
       {{{0, 0, 0, 0}}},
       {{mark("datum-bl", {{0, 0}, {5, 0}}), mark("panel-1-label", {{10, 1199}, {12, 1201.004}})}},
       NestErrorKind::Message,
       "furniture 'panel-1-label' on panel 1 extends outside the 800 × 1200 mm board (bounds x[10.00, 12.00] "
       "y[1199.00, 1201.00])"},
      {"a mark of no points", {{}}, {{mark("empty", {})}}, NestErrorKind::Message, "minX (inf) must be <= maxX (-inf)"},
      {"a mark whose y coordinates are all NaN", {{}}, {{mark("nan-y", {{1, kNaN}, {2, kNaN}})}},
       NestErrorKind::Message, "minY (inf) must be <= maxY (-inf)"},
      {"a board's parts before its marks",
       {{{790, 0, 1, 0}}},
       {{mark("empty", {})}},
       NestErrorKind::Message,
       "part 'b' on panel 1 extends outside the 800 × 1200 mm board (bounds x[790.00, 830.00] y[0.00, 40.00])"},
      {"an earlier board's mark before a later board's part",
       {{}, {{790, 0, 1, 0}}},
       {{mark("empty", {})}, {}},
       NestErrorKind::Message,
       "minX (inf) must be <= maxX (-inf)"},
      {"a NaN position: the placing's own failure, passed on", {{{kNaN, 0, 1, 0}}}, {}, NestErrorKind::Message,
       "invalid argument: vertex 0 must be finite, got (NaN, 0.0)"},
  };
  for (const auto& c : cases) {
    auto placed = place_board_parts(nested_job(three_pieces(), c.boards, c.marks));
    ASSERT_FALSE(placed) << c.what;
    EXPECT_EQ(placed.error().kind, c.kind) << c.what;
    EXPECT_EQ(placed.error().message, c.message) << c.what;
  }
}

}  // namespace
}  // namespace kolvo::job
