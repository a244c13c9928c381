/*
 * Exercises the job nest from JobNestInput to finished boards, then the helpers that prepare
 * parts, compare reuse keys, word the area warnings, label boards and size the datum keep-outs.
 * The end-to-end tests build pieces, wrap them with input_of, call run_job_nest and pass
 * successful layouts to expect_valid, which checks them independently of the nester. A Recorder
 * sink collects the progress reports. Those reports also show which path ran: a reused result
 * gives a single report, a fresh nest of several parts gives more. Cancellation is triggered from
 * inside the sink's callback, so it lands at a known point of the run.
 */
#include "job/job_nest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/cancellation.h"
#include "job/half_turn.h"
#include "job/nest_parts.h"
#include "job/order_nest.h"
#include "job/tests/job_test_pieces.h"
#include "nest/progress.h"
#include "nest/tests/layout_check/layout_check.h"
#include "part/board_marks.h"

namespace kolvo::job {
namespace job_nest_test {

using testing::job_pieces;
using testing::laser_sheet;
using testing::Recorder;
using testing::piece;
using testing::rect;

// Gives six parts in two groups: 2 sides, 1 base and 3 discs. Tests below depend on that total in
// their expected progress, 6 for one nest and 12 for two, so changing a count here means changing
// them too.
std::vector<part::JobPart> mixed_pieces() {
  return job_pieces({{{piece("side", rect(0, 0, 120, 80)), 2}, {piece("base", rect(0, 0, 200, 90)), 1}},
                     {{piece("disc", geometry::Polygon::circle(0, 0, 40).value()), 3}}});
}

JobNestInput input_of(std::vector<part::JobPart> parts, std::shared_ptr<ProgressSink> sink,
                      std::vector<PartOrder> orders = {}) {
  JobNestInput input;
  // An empty order list stands for one default PartOrder per part, which keeps the two lists the
  // same length. The size has to be read here, before parts is moved from.
  if (orders.empty()) orders.assign(parts.size(), PartOrder{});
  input.parts = std::move(parts);
  input.part_orders = std::move(orders);
  input.progress = std::move(sink);
  return input;
}

// Rebuilds the nest parts and options from the result itself and runs the layout checker on its
// boards and unplaced list. The ASSERT leaves only this helper when it fails; the calling test
// carries on.
void expect_valid(const JobNest& nested) {
  auto parts = to_nest_parts(nested.parts);
  ASSERT_TRUE(parts);
  const OrderNestOptions options = order_nest_options(nested.sheet);
  const auto problems = nest::layout_check::check_layout(
      *parts, nest_options_of(options, options.board_width, options.board_length), {nested.boards, nested.unplaced});
  // The conditional keeps front() from being called on an empty list.
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  EXPECT_EQ(nested.board_marks.size(), nested.boards.size());
}

TEST(RunJobNest, AnEmptyJobReportsOnceAndHasNoBoards) {
  auto sink = std::make_shared<Recorder>();
  auto nested = run_job_nest(input_of({}, sink), laser_sheet(), nullptr, {"handed in"});
  ASSERT_TRUE(nested) << nested.error().text();
  EXPECT_TRUE(nested->boards.empty());
  EXPECT_EQ(nested->warnings, std::vector<std::string>{"handed in"});
  // Zero parts still produce a report of 1 of 1, not 0 of 0. The outer parentheses stop the macro
  // from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(sink->reports, (decltype(sink->reports){{"nest", 1, 1}}));
}

TEST(RunJobNest, NestsMarksAndReusesAnUnchangedJob) {
  auto sink = std::make_shared<Recorder>();
  SheetLayout sheet = laser_sheet();
  sheet.item_marks = 1;
  const JobNestInput input = input_of(mixed_pieces(), sink);
  auto first = run_job_nest(input, sheet, nullptr, {});
  ASSERT_TRUE(first) << first.error().text();
  expect_valid(*first);
  ASSERT_FALSE(first->boards.empty());
  // Reuse depends on this key kind; the end of this test swaps it for the other one.
  EXPECT_TRUE(std::holds_alternative<NestKey>(first->key));
  // Progress never falls and ends at the total.
  ASSERT_FALSE(sink->reports.empty());
  // Equal neighbours are accepted, so a repeated count is not a failure here.
  for (std::size_t i = 1; i < sink->reports.size(); ++i)
    EXPECT_GE(std::get<1>(sink->reports[i]), std::get<1>(sink->reports[i - 1]));
  EXPECT_EQ(sink->reports.back(), (std::tuple<std::string, std::uint64_t, std::uint64_t>{"nest", 6, 6}));
  bool item_marks = false;
  // rfind with position 0 can match only at the start of the id, which makes this a prefix test.
  for (const document::BoardMark& m : first->board_marks[0]) item_marks |= m.id.rfind("panel-1-item-", 0) == 0;
  EXPECT_TRUE(item_marks);

  // Again, with the first result as the previous one: no nest, one report n/n.
  sink->reports.clear();
  // The pointer refers into first, so first must stay alive and unmoved during the call.
  auto again = run_job_nest(input, sheet, &*first, {});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->boards, first->boards);
  EXPECT_EQ(again->board_marks, first->board_marks);
  EXPECT_EQ(sink->reports, (decltype(sink->reports){{"nest", 6, 6}}));

  // A NaN length in the key, or a key of the other kind: never reused.
  SheetLayout nan_sheet = sheet;
  // NaN is unequal even to itself, so a key holding one can't match although both runs get the
  // same sheet.
  nan_sheet.array_gap = NAN;
  auto nan_first = run_job_nest(input, nan_sheet, nullptr, {});
  ASSERT_TRUE(nan_first) << nan_first.error().text();
  sink->reports.clear();
  auto nan_again = run_job_nest(input, nan_sheet, &*nan_first, {});
  ASSERT_TRUE(nan_again);
  // Reuse would leave exactly one report, so more than one proves that the nest ran again.
  EXPECT_GT(sink->reports.size(), 1u);
  // Boards and marks stay those of the reusable result; only the key changes, so the key alone
  // must prevent reuse.
  JobNest manual = *first;
  manual.key = NoNestRunKey{};
  sink->reports.clear();
  ASSERT_TRUE(run_job_nest(input, sheet, &manual, {}));
  EXPECT_GT(sink->reports.size(), 1u);
}

TEST(RunJobNest, TheKeyComparesWhatDecidesTheLayout) {
  const auto parts = to_nest_parts(mixed_pieces()).value();
  auto copy = parts;
  EXPECT_TRUE(same_nest_parts(parts, copy));
  copy[1].outline = std::make_shared<const geometry::Polygon>(parts[1].outline->clone());
  EXPECT_TRUE(same_nest_parts(parts, copy));  // equal polygons, not shared
  copy[1].outline = std::make_shared<const geometry::Polygon>(rect(0, 0, 120, 80.5));
  EXPECT_FALSE(same_nest_parts(parts, copy));
  // Starts again from the equal parts so that the turn flag is the only difference.
  copy = parts;
  copy[0].may_quarter_turn = !copy[0].may_quarter_turn;
  EXPECT_FALSE(same_nest_parts(parts, copy));

  const std::vector<PartOrder> fixed = {{OrderPlacing::fixed(300, 200), "7"}};
  EXPECT_TRUE(same_part_orders(fixed, {{OrderPlacing::fixed(300, 200), "7"}}));
  EXPECT_FALSE(same_part_orders(fixed, {{OrderPlacing::fixed(300, 201), "7"}}));
  // Order numbers are compared as text: "7" and "07" are different orders.
  EXPECT_FALSE(same_part_orders(fixed, {{OrderPlacing::fixed(300, 200), "07"}}));
  EXPECT_FALSE(same_part_orders({{OrderPlacing::fixed(NAN, 200), "7"}}, {{OrderPlacing::fixed(NAN, 200), "7"}}));
  // In Auto mode the stored size has no meaning, so 5 × 5 must not make the orders differ.
  EXPECT_TRUE(same_part_orders({{OrderPlacing::automatic(), "7"}}, {{OrderPlacing{OrderPlacing::Mode::Auto, 5, 5}, "7"}}));
  EXPECT_TRUE(same_keep_outs({{0, 0, 10, 10}}, {{0, 0, 10, 10}}));
  EXPECT_FALSE(same_keep_outs({{0, 0, 10, 10}}, {{0, 0, 10, 10}, {1, 1, 1, 1}}));
  EXPECT_FALSE(same_keep_outs({{0, 0, NAN, 10}}, {{0, 0, NAN, 10}}));
}

TEST(RunJobNest, QuarterTurnsAndSharedCutFlags) {
  auto pieces = job_pieces({{{piece("side", rect(0, 0, 120, 80)), 1}}});
  auto fixed = piece("fixed", rect(0, 0, 120, 80));
  // A set orientation, even 0, pins the piece, so its may_quarter_turn comes out false below while
  // the unset piece may turn.
  fixed.orientation = 0;
  auto more = job_pieces({{{fixed, 1}}});
  pieces.push_back(more[0]);
  auto parts = to_nest_parts(pieces);
  ASSERT_TRUE(parts);
  EXPECT_TRUE((*parts)[0].may_quarter_turn);
  EXPECT_FALSE((*parts)[1].may_quarter_turn);
  EXPECT_EQ((*parts)[1].id, 1);
  EXPECT_EQ((*parts)[0].outline.get(), &pieces[0].geometry->outline);  // shared, not copied

  // Arrays tighter than parts: rectangles' copies face each other along both axes.
  SheetLayout sheet = laser_sheet();
  sheet.keep_stock = 9.35;
  sheet.cut_width = 3.175;
  // The array gap of 3.4925 is below the keep stock of 9.35, which sets both spacing_b flags for
  // the rectangle. Once the gap equals the keep stock, further down, the x flag is clear: equality
  // does not count as tighter.
  sheet.array_gap = 3.4925;
  auto nested = run_job_nest(input_of(pieces, nullptr), sheet, nullptr, {});
  ASSERT_TRUE(nested) << nested.error().text();
  // The key holds the parts as they went into the nest, which is how the flags can be read from
  // outside.
  const NestKey& key = std::get<NestKey>(nested->key);
  EXPECT_TRUE(key.parts[0].spacing_b_x);
  EXPECT_TRUE(key.parts[0].spacing_b_y);
  sheet.array_gap = sheet.keep_stock;
  auto plain = run_job_nest(input_of(pieces, nullptr), sheet, nullptr, {});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(std::get<NestKey>(plain->key).parts[0].spacing_b_x);
}

TEST(RunJobNest, ACancelAfterTheLastReportCancelsAndRestoresTheContext) {
  CancelToken token;
  auto sink = std::make_shared<Recorder>();
  // The callback holds the token by reference, so the token is declared first and outlives the
  // sink. It does not capture the sink, which would raise the use count checked at the end.
  sink->on_report = [&] { token.cancel(); };
  // Installs an outer progress context with the recognisable total 77, so the test can tell
  // whether the cancelled run put it back.
  nest::ScopedNestProgress outer([](std::uint64_t, std::uint64_t) {}, 77);
  const auto before = nest::progress_context();
  auto nested =
      run_with_token(&token, [&] { return run_job_nest(input_of(mixed_pieces(), sink), laser_sheet(), nullptr, {}); });
  ASSERT_FALSE(nested);
  EXPECT_TRUE(nested.error().is_cancelled());
  const auto after = nest::progress_context();
  EXPECT_EQ(after.report_function, before.report_function);
  EXPECT_EQ(after.total, 77u);
  EXPECT_EQ(sink.use_count(), 1);  // the reporter let go of the sink
}

// The cancel arrives with the final report itself: the marks after it notice.
TEST(RunJobNest, ACancelWithTheFinalReportStillCancels) {
  CancelToken token;
  auto sink = std::make_shared<Recorder>();
  sink->on_report = [&] { token.cancel(); };
  // With a single part the first report, 1 of 1, is also the last, so the cancel can't be noticed
  // by a later report.
  const auto one = job_pieces({{{piece("side", rect(0, 0, 120, 80)), 1}}});
  auto nested = run_with_token(&token, [&] { return run_job_nest(input_of(one, sink), laser_sheet(), nullptr, {}); });
  ASSERT_FALSE(nested);
  EXPECT_TRUE(nested.error().is_cancelled());
  EXPECT_EQ(sink->reports, (decltype(sink->reports){{"nest", 1, 1}}));
}

TEST(RunJobNest, APinRowNestsTwiceAndKeepsAValidLayout) {
  auto sink = std::make_shared<Recorder>();
  SheetLayout sheet = laser_sheet(600, 400);
  sheet.pin_row = SheetPinRow{};
  sheet.pin_row->row.edge = 20;
  sheet.pin_row->row.d = 6;
  sheet.pin_row->board_width = 600;
  sheet.pin_row->half_spacing = 200;
  sheet.pin_row->scored_both_faces = true;
  // The two keep-outs surround the pin positions: half the 600 board width plus or minus the half
  // spacing of 200 gives x = 100 and 500, and the edge distance gives y = 20. Each area is 20 by
  // 30 around its centre, hence the corners at 90, 5 and 490, 5.
  sheet.keep_outs.push_back({90, 5, 20, 30});
  sheet.keep_outs.push_back({490, 5, 20, 30});
  const JobNestInput input = input_of(mixed_pieces(), sink);
  auto nested = run_job_nest(input, sheet, nullptr, {});
  ASSERT_TRUE(nested) << nested.error().text();
  expect_valid(*nested);
  // Six parts nested twice share one progress range, so it ends at 12 of 12 instead of reaching 6
  // of 6 two times.
  EXPECT_EQ(std::get<2>(sink->reports.back()), 12u);  // both nests counted
  EXPECT_EQ(std::get<1>(sink->reports.back()), 12u);
  bool pins = false;
  for (const document::BoardMark& m : nested->board_marks.at(0)) pins |= m.id == "pin-0";
  EXPECT_TRUE(pins);

  // Both layouts of the choice are valid on the real board.
  auto parts = to_nest_parts(input.parts).value();
  const OrderNestOptions options = order_nest_options(sheet);
  const auto nest_options = nest_options_of(options, options.board_width, options.board_length);
  // run_job_nest returns a single layout, so both candidates are built directly here and checked
  // against the same options.
  auto first = nest_orders(parts, input.part_orders, options);
  auto second = half_turned_layout(parts, input.part_orders, options);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  for (const OrderNestResult* layout : {&*first, &*second}) {
    const auto problems = nest::layout_check::check_layout(parts, nest_options, {layout->boards, layout->unplaced});
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  }
}

TEST(RunJobNest, AFixedAreaThatLeavesPartsOffIsWarned) {
  const auto pieces = job_pieces({{{piece("side", rect(0, 0, 120, 80)), 4}}});
  // The four parts share order 7 and its 150 × 100 area. One 120 × 80 part fits; a second would
  // need 240 or 160 of width side by side, or at least 160 of height stacked, so three are left
  // over.
  const std::vector<PartOrder> orders(4, PartOrder{OrderPlacing::fixed(150, 100), "7"});
  auto nested = run_job_nest(input_of(pieces, nullptr, orders), laser_sheet(), nullptr, {"first"});
  ASSERT_TRUE(nested) << nested.error().text();
  EXPECT_EQ(nested->unplaced.size(), 3u);
  // More warnings may follow, so only the first two are fixed: the one handed in comes before the
  // one the nest adds.
  ASSERT_GE(nested->warnings.size(), 2u);
  EXPECT_EQ(nested->warnings[0], "first");
  EXPECT_EQ(nested->warnings[1],
            "order 7's 150 × 100 mm area does not hold all its parts; 3 parts are left off the boards");
  expect_valid(*nested);
}

TEST(AreaWarnings, CountsPerFixedOrder) {
  const std::vector<PartOrder> orders = {{OrderPlacing::fixed(600, 612.5), ""},
                                         {OrderPlacing::fixed(600, 612.5), ""},
                                         {OrderPlacing::fixed(300, 200), "9"},
                                         {OrderPlacing::automatic(), "5"},
                                         {OrderPlacing::fixed(600, 612.5), ""}};
  // The first argument lists unplaced part indices. Index 2 belongs to order 9; 0, 4 and 1 share
  // the unnumbered order and count as 3. Index 3 has an automatic area and gives no warning, and
  // 17 and 0xFFFFFFFF lie beyond the five orders and are skipped. Warnings follow the first
  // appearance in the unplaced list, so order 9 comes first.
  EXPECT_EQ(area_warnings({2, 0, 3, 4, 17, 0xFFFFFFFFu, 1}, orders),
            (std::vector<std::string>{
                "order 9's 300 × 200 mm area does not hold all its parts; 1 part is left off the boards",
                "the order with no number's 600 × 612.5 mm area does not hold all its parts; 3 parts are left off "
                "the boards"}));
  EXPECT_TRUE(area_warnings({}, orders).empty());
}

TEST(BoardLabels, OneOrderTheLabelTextOrItsNumber) {
  const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "7"},
                                         {OrderPlacing::automatic(), "8"},
                                         {OrderPlacing::automatic(), "7"}};
  // The third value of each placement is the part index. Board 0 mixes orders 7 and 8, board 1
  // holds parts 0 and 2 of order 7, board 2 is empty, and board 3 names part 9, which has no
  // order.
  const std::vector<nest::NestBoard> boards = {{{{0, 0, 0, 0}, {0, 0, 1, 0}}, {}},
                                               {{{0, 0, 0, 0}, {0, 0, 2, 0}}, {}},
                                               {{}, {}},
                                               {{{0, 0, 9, 0}}, {}}};
  EXPECT_EQ(board_labels(boards, orders, ""), (std::vector<std::string>{"", "7", "", ""}));
  // A given text replaces the number and also labels the boards with no known order, but a board
  // of mixed orders stays blank.
  EXPECT_EQ(board_labels(boards, orders, "SET"), (std::vector<std::string>{"", "SET", "SET", "SET"}));
}

TEST(NestParts, OneOrFiveCopiesOrNone) {
  auto one = nest_parts({{piece("tile", rect(0, 0, 80, 60)), 1}}, 600, 400, 6);
  ASSERT_TRUE(one) << one.error().text();
  const double coord = part::stroke_text_width("(5,5)");
  ASSERT_EQ(one->sheet.keep_outs.size(), 2u);
  EXPECT_EQ(one->sheet.keep_outs[0].width, 10.0);
  EXPECT_EQ(one->sheet.keep_outs[1].x, 10.0);
  // A single copy needs no counter, so the strip is only the coordinate text plus 4. Five copies,
  // below, add the width of "5/5" and a gap of 6.
  EXPECT_EQ(one->sheet.keep_outs[1].width, coord + 4);
  EXPECT_FALSE(one->sheet.pin_row);
  expect_valid(*one);

  auto sink = std::make_shared<Recorder>();
  auto five = nest_parts({{piece("tile", rect(0, 0, 80, 60)), 5}}, 600, 400, 6, sink);
  ASSERT_TRUE(five);
  // The nest's progress reaches the sink given, rising to the total.
  ASSERT_FALSE(sink->reports.empty());
  for (std::size_t i = 1; i < sink->reports.size(); ++i)
    EXPECT_GT(std::get<1>(sink->reports[i]), std::get<1>(sink->reports[i - 1]));
  EXPECT_EQ(sink->reports.back(), (std::tuple<std::string, std::uint64_t, std::uint64_t>{"nest", 5, 5}));
  ASSERT_EQ(five->parts.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(five->parts[i].label, "0/tile#" + std::to_string(i));
  EXPECT_EQ(five->sheet.keep_outs[1].width, coord + part::stroke_text_width("5/5") + 6 + 4);
  EXPECT_TRUE(five->unplaced.empty());
  expect_valid(*five);

  // No pieces is a success with no boards, not an error.
  auto none = nest_parts({}, 600, 400, 6);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->boards.empty());
}

TEST(DatumLabelKeepOuts, ReserveTheCounterAndTheOrderLabel) {
  const double coord = part::stroke_text_width("(5,5)");
  const auto hidden = datum_label_keep_outs(false, 9, "12");
  // With the flag false, neither the count of 9 nor the order label widens the strip.
  EXPECT_EQ(hidden[1].width, coord + 4);
  const auto one = datum_label_keep_outs(true, 1, "12");
  // The order number is measured as "#0012", padded to four digits. A count of 1 adds no counter,
  // while a count of 3 puts "3/3" and another gap of 6 in front of it.
  EXPECT_EQ(one[1].width, coord + part::stroke_text_width("#0012") + 6 + 4);
  const auto three = datum_label_keep_outs(true, 3, "12");
  EXPECT_EQ(three[1].width,
            coord + (part::stroke_text_width("3/3") + 6 + part::stroke_text_width("#0012")) + 6 + 4);
  EXPECT_EQ(three[0].x, 0.0);
  EXPECT_EQ(three[0].length, 10.0);
  EXPECT_EQ(three[1].length, 10.0);
}

}  // namespace
}  // namespace kolvo::job
