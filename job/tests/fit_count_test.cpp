// The preview nest and the fit count: the edge cases (no pieces, no boards,
// a unit half fitting, room for two and for more than the cap, units spread
// over boards, keep-outs held), and every counted unit, as committed, passing
// the nest's independent layout check.
#include "job/fit_count.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "job/assemble_job.h"
#include "job/board_fit.h"
#include "job/job_nest.h"
#include "job/tests/fixture_product.h"
#include "job/tests/job_test_pieces.h"
#include "nest/tests/layout_check/layout_check.h"
#include "job/tests/plates_product.h"

namespace kolvo::job {
namespace fit_count_test {

using testing::job_pieces;
using testing::piece;
using testing::rect;

using testing::plates;

mark_base::Settings settings_of(double width, double length) {
  return mark_base::Settings(mark_base::Settings::Map{{"SHEET_W", width}, {"SHEET_L", length}});
}

// The design's job: `boards` empty boards of the settings' plan (its keep-outs
// and spacing), with the given placements of the given pieces.
JobNest empty_job(const mark_base::Settings& settings, std::size_t boards) {
  auto probe = preview_nest(settings, plates({{10, 10}}));
  EXPECT_TRUE(probe) << (probe ? "" : probe.error().text());
  JobNest job = std::move(*probe);
  job.parts.clear();
  job.boards.assign(boards, nest::NestBoard{{}, {job.sheet.width, job.sheet.length}});
  return job;
}

// Every shape on the boards that is no keep-out, as a nest result over a
// request of one part per shape, checked by the independent layout check.
void expect_sound_boards(const std::vector<nest::OpenBoard>& boards, const SheetLayout& sheet,
                         const std::vector<nest::NestPart>& shapes_by_index, const char* what) {
  std::vector<nest::NestPart> parts;
  nest::NestResult result;
  for (const nest::OpenBoard& board : boards) {
    nest::NestBoard out;
    out.size = {sheet.width, sheet.length};
    for (const nest::PlacedShape& s : board.placed()) {
      if (s.part == nest::kKeepOutId) continue;
      ASSERT_LT(static_cast<std::size_t>(s.part), shapes_by_index.size()) << what;
      nest::NestPart part = shapes_by_index[static_cast<std::size_t>(s.part)];
      part.id = static_cast<std::int32_t>(parts.size());
      out.placements.push_back({s.position.x, s.position.y, part.id, s.turns});
      parts.push_back(std::move(part));
    }
    result.boards.push_back(std::move(out));
  }
  const nest::SearchSettings search = sheet_search_settings(sheet);
  nest::NestOptions options;
  options.keep_outs = sheet.keep_outs;
  options.board_width = sheet.width;
  options.board_length = sheet.length;
  options.spacing = search.spacing;
  options.margin = search.edge_clearance;
  options.in_hole_clearance = search.in_hole_clearance;
  options.spacing_b = search.spacing_b;
  const auto problems = nest::layout_check::check_layout(parts, options, result);
  EXPECT_TRUE(problems.empty()) << what << ": " << (problems.empty() ? "" : problems.front());
}

TEST(FitCount, NothingToCountGivesNone) {
  const mark_base::Settings settings = settings_of(800, 600);
  auto none = count_more_fits(empty_job(settings, 1), settings, plates({}));
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_EQ(*none, 0u);
  auto no_boards = count_more_fits(empty_job(settings, 0), settings, plates({{10, 10}}));
  ASSERT_TRUE(no_boards) << no_boards.error().text();
  EXPECT_EQ(*no_boards, 0u);
}

TEST(FitCount, CountsWholeUnitsUpToTheCap) {
  const mark_base::Settings settings = settings_of(800, 600);
  const JobNest one_board = empty_job(settings, 1);
  ASSERT_GT(one_board.sheet.keep_stock, 0);
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> unit;
    std::uint32_t count;
  } cases[] = {
      // Two 350 wide side by side; never three across, never two rows of 400
      // (nor of 350 turned) on a 600 board.
      {"room for exactly two", {{350, 400}}, 2},
      {"a unit whose second piece never fits counts none, although its first does", {{20, 20}, {900, 20}}, 0},
      {"two pieces a unit, room for three units", {{350, 180}, {350, 180}}, 3},
      {"room for far more than the cap", {{5, 5}}, MAX_MORE_FITS},
  };
  for (const auto& c : cases) {
    auto counted = count_more_fits(one_board, settings, plates(c.unit));
    ASSERT_TRUE(counted) << c.what << ": " << counted.error().text();
    EXPECT_EQ(*counted, c.count) << c.what;
  }
}

TEST(FitCount, CountedUnitsKeepClearOfKeepOutsAndPassTheLayoutCheck) {
  const mark_base::Settings settings = settings_of(800, 600);
  JobNest job = empty_job(settings, 1);
  auto unit = assemble_job(settings, {plates({{350, 250}})}, {}, nullptr);
  ASSERT_TRUE(unit);
  auto shapes = to_nest_parts(unit->pieces);
  ASSERT_TRUE(shapes);
  const std::vector<nest::KeepOut> plan = job.sheet.keep_outs;
  for (const bool lower_half_kept_out : {false, true}) {
    job.sheet.keep_outs = plan;
    if (lower_half_kept_out) job.sheet.keep_outs.push_back({0, 0, 800, 300});
    auto board = board_occupancy(job.boards[0], job.sheet, {});
    ASSERT_TRUE(board);
    std::vector<nest::OpenBoard> boards;
    boards.push_back(std::move(*board));
    auto counted = fit_units(boards, *shapes, sheet_search_settings(job.sheet));
    ASSERT_TRUE(counted) << counted.error().text();
    // Above the kept-out half there is room for one row of two, and none
    // turned; the open board holds more.
    if (lower_half_kept_out)
      EXPECT_EQ(*counted, 2u);
    else
      EXPECT_GE(*counted, 3u);
    expect_sound_boards(boards, job.sheet, *shapes, lower_half_kept_out ? "keep-out" : "open board");
  }
}

TEST(FitCount, AUnitsPiecesGoToTheFirstBoardWithRoomEach) {
  const mark_base::Settings settings = settings_of(800, 600);
  // Board 0 holds a 700 x 500 piece, leaving a strip; board 1 is empty.
  JobNest job = empty_job(settings, 2);
  job.parts = job_pieces({{{piece("big", rect(0, 0, 700, 500)), 1}}});
  job.boards[0].placements.push_back({20, 20, 0, 0});
  auto job_shapes = to_nest_parts(job.parts);
  ASSERT_TRUE(job_shapes);
  auto unit = assemble_job(settings, {plates({{400, 300}, {40, 40}})}, {}, nullptr);
  ASSERT_TRUE(unit);
  auto unit_shapes = to_nest_parts(unit->pieces);
  ASSERT_TRUE(unit_shapes);

  std::vector<nest::OpenBoard> boards;
  for (const nest::NestBoard& b : job.boards) {
    auto work = board_occupancy(b, job.sheet, *job_shapes);
    ASSERT_TRUE(work) << work.error().text();
    boards.push_back(std::move(*work));
  }
  const std::size_t first_board_before = boards[0].placed().size();
  auto counted = fit_units(boards, *unit_shapes, sheet_search_settings(job.sheet));
  ASSERT_TRUE(counted) << counted.error().text();
  // The 400 x 300 pieces only fit the empty board, two at most (both turned,
  // or one of each); the squares go to the strips of the first board.
  EXPECT_EQ(*counted, 2u);
  ASSERT_GT(boards[0].placed().size(), first_board_before);
  EXPECT_EQ(boards[0].placed()[first_board_before].part, 1);
  EXPECT_EQ(boards[1].placed().back().part, 0);
  std::vector<nest::NestPart> by_index = *unit_shapes;
  expect_sound_boards({boards[1]}, job.sheet, by_index, "second board");
  // And through count_more_fits itself.
  auto through = count_more_fits(job, settings, plates({{400, 300}, {40, 40}}));
  ASSERT_TRUE(through) << through.error().text();
  EXPECT_EQ(*through, 2u);
}

TEST(FitCount, FailuresArePassedOn) {
  const mark_base::Settings settings = settings_of(800, 600);
  JobNest job = empty_job(settings, 1);
  job.parts = job_pieces({{{piece("p", rect(0, 0, 10, 10)), 1}}});
  job.boards[0].placements.push_back({50, 50, 3, 0});
  auto bad_index = count_more_fits(job, settings, plates({{10, 10}}));
  ASSERT_FALSE(bad_index);
  EXPECT_EQ(bad_index.error(), nest::NestError::input("no shape 3 to place"));

  design::JobItem failing;
  failing.product = std::make_shared<testing::FixtureProduct>(testing::FixtureOptions{.parts_fail = "no parts today"});
  auto preview = preview_nest(settings, failing);
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().message, "no parts today");
  auto count = count_more_fits(empty_job(settings, 1), settings, failing);
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error().message, "no parts today");
}

TEST(FitCount, ThePreviewNestsTheItemAlone) {
  const mark_base::Settings settings = settings_of(800, 600);
  auto preview = preview_nest(settings, plates({{300, 200}, {100, 100}}));
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->parts.size(), 2u);
  ASSERT_EQ(preview->boards.size(), 1u);
  EXPECT_EQ(preview->boards[0].placements.size(), 2u);
  EXPECT_TRUE(preview->unplaced.empty());
}

}  // namespace
}  // namespace kolvo::job
