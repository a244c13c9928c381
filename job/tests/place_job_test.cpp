// The manual layout of built jobs: poses copied from an automatic nest lay
// out to the same boards, marks and warnings; board counts,
// turns and ignored poses as a table of cases; order borders, their clipping
// to the board and the warnings of mixed orders, to the byte.
#include "job/place_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "job/assemble_job.h"
#include "job/job_nest.h"
#include "job/layout_check.h"
#include "job/nest_job.h"
#include "job/tests/fixture_product.h"

namespace kolvo::job {
namespace place_job_test {

using document::OrderPlacing;

// Each call makes a product of its own, so items share none. An item's position in the list handed
// to built() becomes the prefix of its piece ids: the first item's front is "0/front#0", whatever
// its order number says.
design::JobItem fixture_item(std::string order, OrderPlacing placing, std::uint32_t quantity = 1) {
  design::JobItem item;
  item.product = std::make_shared<testing::FixtureProduct>();
  item.order = std::move(order);
  item.placing = placing;
  item.quantity = quantity;
  return item;
}

// Each fixture item cuts a 100 x 50 front, two 80 x 40 bottoms and a 60 x 30
// side: "{item}/front#0", "{item}/bottom#0", "{item}/bottom#1",
// "{item}/side#0". Scored on both faces, every board is two-sided.
BuiltJob built(const std::vector<design::JobItem>& items, mark_base::Settings::Map settings = {}) {
  // emplace leaves a key that is already there alone, so a caller's setting wins over these
  // defaults: passing SHEET_W 400.0 gives a board 400 wide, not 800. Assigning with [] instead
  // would undo the sizes some tests depend on.
  settings.emplace("SHEET_W", 800.0);
  settings.emplace("SHEET_L", 600.0);
  settings.emplace("SCORE_EDGES", "front_back");
  auto job = assemble_job(mark_base::Settings(std::move(settings)), items, {}, nullptr);
  // gtest's ASSERT macros return without a value, so they cannot be used in a function that
  // returns a job; EXPECT records the failure with the error's text.
  EXPECT_TRUE(job) << (job ? "" : job.error().text());
  return std::move(job).value();
}

// The board counts from 0 and the rotation is in degrees, unlike the quarter turns of
// nest::Placement.
ManualPlacement pose(std::string id, std::uint32_t board, double x, double y, std::int32_t rotation = 0) {
  return {std::move(id), board, x, y, rotation};
}

// The board index counts from 0. at() throws for a board the layout does not have, so a wrong
// board count is not mistaken for a missing mark.
bool has_mark(const JobNest& job, std::size_t board, std::string_view id) {
  const auto& marks = job.board_marks.at(board);
  return std::any_of(marks.begin(), marks.end(), [&](const document::BoardMark& m) { return m.id == id; });
}

TEST(PlaceJob, PosesCopiedFromAnAutomaticNestLayOutAlike) {
  // One order across many pieces and boards, item marks on, a two-sided job:
  // the furniture, order labels, pins and item marks are all drawn.
  std::vector<design::JobItem> items;
  // Four items at quantity 4 cut 16 sets of 13200 square units (5000 + 2 x 3200 + 1800), 211200 in
  // all against 120000 for a 400 x 300 board, so the nest has to spread over several boards.
  for (int i = 0; i < 4; ++i) items.push_back(fixture_item("7", OrderPlacing::automatic(), 4));
  const BuiltJob job = built(items, {{"ITEM_MARKS", "yes"}, {"SHEET_W", 400.0}, {"SHEET_L", 300.0}});
  auto nested = nest_job(job, nullptr, nullptr);
  ASSERT_TRUE(nested) << nested.error().text();
  // A piece left unplaced would have no placement to copy, and the two layouts could not be
  // compared.
  ASSERT_TRUE(nested->unplaced.empty());
  ASSERT_GE(nested->boards.size(), 3u);

  std::vector<ManualPlacement> poses;
  // A placement names its piece by index into job.pieces, a pose by that piece's label. Quarter
  // turns become degrees, so 3 turns are written as 270 and must come back as 3. The poses are
  // pushed board by board in placement order, because the comparison of boards below also compares
  // the order of the placements.
  for (std::size_t k = 0; k < nested->boards.size(); ++k)
    for (const nest::Placement& p : nested->boards[k].placements)
      poses.push_back(pose(job.pieces[static_cast<std::size_t>(p.part)].label, static_cast<std::uint32_t>(k), p.x, p.y,
                           90 * p.turns));
  auto manual = place_job(job, poses);
  ASSERT_TRUE(manual) << manual.error().text();
  EXPECT_EQ(manual->boards, nested->boards);
  EXPECT_EQ(manual->board_marks, nested->board_marks);
  EXPECT_EQ(manual->warnings, nested->warnings);
  // There is one entry per board even where no border is drawn; with a single order in the job
  // each entry is empty.
  EXPECT_EQ(manual->order_blocks.size(), nested->boards.size());
  for (const auto& blocks : manual->order_blocks) EXPECT_TRUE(blocks.empty());
  EXPECT_TRUE(manual->unplaced.empty());
  EXPECT_EQ(manual->sheet.keep_outs.size(), nested->sheet.keep_outs.size());
  ASSERT_TRUE(std::holds_alternative<NoNestRunKey>(manual->key));
  // The key of a manual layout holds the poses themselves, unchanged and in the order given.
  EXPECT_EQ(std::get<NoNestRunKey>(manual->key).placements, poses);
  EXPECT_TRUE(place_board_parts(*manual));

  // The layout check agrees: nothing off a board, nothing overlapping.
  auto check = check_layout(manual->parts, poses, manual->sheet.width, manual->sheet.length);
  ASSERT_TRUE(check);
  EXPECT_TRUE(invalid_placements(check->placements).empty());
  EXPECT_TRUE(check->unplaced.empty());
}

TEST(PlaceJob, BoardsAndPlacementsOfThePartsCases) {
  // With one item the part indices are 0 for the front, 1 and 2 for the bottoms and 3 for the
  // side. The expected placements below are written as x, y, part, quarter turns.
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic())});
  using P = nest::Placement;
  // The highest board among the poses that count sets the number of boards: a side on board 7
  // gives eight. An unknown id on board 5 adds none. In the cap case, 4294967295 is the largest
  // 32-bit board number, and adding one to it would wrap to 0, so a count taken before the cap is
  // checked would go wrong.
  const struct {
    const char* what;
    std::vector<ManualPlacement> poses;
    std::vector<std::vector<P>> boards;
  } cases[] = {
      {"no poses: one empty board", {}, {{}}},
      {"an unknown piece id is ignored and counts toward no board",
       {pose("0/front#0", 0, 10, 20), pose("0/front#9", 5, 0, 0), pose("0/Side#0", 3, 0, 0)},
       {{{10, 20, 0, 0}}}},
      {"board 7 with nothing before it: seven empty boards first",
       {pose("0/side#0", 7, 1, 2)},
       {{}, {}, {}, {}, {}, {}, {}, {{1, 2, 3, 0}}}},
      {"negative rotations turn nothing, 450 degrees is five quarter turns, 270 three",
       {pose("0/front#0", 0, 0, 0, -90), pose("0/bottom#0", 0, 200, 0, -270), pose("0/bottom#1", 0, 300, 0, 450),
        pose("0/side#0", 0, 400, 0, 270)},
       {{{0, 0, 0, 0}, {200, 0, 1, 0}, {300, 0, 2, 5}, {400, 0, 3, 3}}}},
      {"poses off the board and overlapping stay as they are, in pose order",
       {pose("0/side#0", 1, 790, -5), pose("0/front#0", 1, 785, -4)},
       {{}, {{790, -5, 3, 0}, {785, -4, 0, 0}}}},
      {"a pose on a board at or past the cap places nothing and adds no board",
       {pose("0/front#0", 1, 0, 0), pose("0/side#0", MAX_JOB_BOARDS, 0, 0), pose("0/bottom#0", 4294967295u, 0, 0)},
       {{}, {{0, 0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    auto laid = place_job(job, c.poses);
    ASSERT_TRUE(laid) << c.what << ": " << laid.error().text();
    // The loop below indexes the laid boards by the expected count, so a mismatch has to stop the
    // test here.
    ASSERT_EQ(laid->boards.size(), c.boards.size()) << c.what;
    for (std::size_t k = 0; k < c.boards.size(); ++k) {
      EXPECT_EQ(laid->boards[k].placements, c.boards[k]) << c.what << ", board " << k;
      // Boards left empty before a used one have the full sheet size too.
      EXPECT_EQ(laid->boards[k].size, (nest::BoardSize{800, 600})) << c.what;
    }
    EXPECT_EQ(laid->order_blocks.size(), c.boards.size()) << c.what;
    EXPECT_EQ(laid->board_marks.size(), c.boards.size()) << c.what;
    // The key keeps the ignored poses as well, though they place nothing.
    EXPECT_EQ(std::get<NoNestRunKey>(laid->key).placements, c.poses) << c.what;
  }
}

TEST(PlaceJob, NoPlacementsStillGiveThePlanTheWarningsAndTheMarks) {
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic())});
  auto laid = place_job(job, {});
  ASSERT_TRUE(laid) << laid.error().text();
  ASSERT_EQ(laid->boards.size(), 1u);
  EXPECT_TRUE(laid->sheet.pin_row);  // scored on both faces: two-sided
  EXPECT_FALSE(laid->sheet.keep_outs.empty());
  ASSERT_FALSE(laid->warnings.empty());
  // The warning counts items from 1, while piece ids count them from 0: this is the item whose
  // pieces start with "0/".
  EXPECT_EQ(laid->warnings.front(), "item 1, fixture-box: order 7");
  EXPECT_TRUE(has_mark(*laid, 0, "datum-align-0"));
  EXPECT_TRUE(has_mark(*laid, 0, "pin-0"));
  // The parts list holds the job's four pieces although none of them is placed.
  EXPECT_EQ(laid->parts.size(), 4u);
}

// With no pieces no id can match, so the pose on board 3 does not raise the board count and the
// result is a single empty board. Its width still comes from the job's settings.
TEST(PlaceJob, AJobWithoutPiecesIgnoresEveryPose) {
  BuiltJob job;
  job.settings = mark_base::Settings(mark_base::Settings::Map{{"SHEET_W", 500.0}});
  auto laid = place_job(job, std::vector{pose("0/front#0", 3, 0, 0)});
  ASSERT_TRUE(laid) << laid.error().text();
  ASSERT_EQ(laid->boards.size(), 1u);
  EXPECT_TRUE(laid->boards[0].placements.empty());
  EXPECT_EQ(laid->boards[0].size.width, 500);
}

TEST(PlaceJob, ABoardOfOneOrderHasNoBorderAndIsLabelledWithIt) {
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic()), fixture_item("8", OrderPlacing::automatic())});
  auto laid = place_job(job, std::vector{pose("0/front#0", 0, 100, 100), pose("0/side#0", 0, 300, 100),
                                          pose("1/front#0", 1, 100, 100)});
  ASSERT_TRUE(laid) << laid.error().text();
  EXPECT_TRUE(laid->order_blocks[0].empty());
  EXPECT_TRUE(laid->order_blocks[1].empty());
  // Mark ids count boards from 1 and has_mark from 0, so "panel-1" belongs to board 0.
  EXPECT_TRUE(has_mark(*laid, 0, "panel-1-order-0"));
  EXPECT_TRUE(has_mark(*laid, 1, "panel-2-order-0"));
  EXPECT_EQ(std::count_if(laid->warnings.begin(), laid->warnings.end(),
                          [](const std::string& w) { return w.starts_with("panel "); }),
            0);
}

// The warnings of crossing borders and of parts inside another order's
// border (a border's label that found no room has its own warning, not
// looked at here).
std::vector<std::string> panel_warnings(const JobNest& job) {
  // The warnings stay in the order the job lists them, since the callers compare the whole list.
  std::vector<std::string> out;
  for (const std::string& w : job.warnings)
    if (w.starts_with("panel ") && !w.ends_with("it is bordered unnumbered")) out.push_back(w);
  return out;
}

TEST(PlaceJob, BordersOfMixedOrdersAndTheirWarnings) {
  const BuiltJob two_auto =
      built({fixture_item("7", OrderPlacing::automatic()), fixture_item("8", OrderPlacing::automatic())});
  // The distribute order gets no border of its own, so the table expects just the border of order
  // 7. Its empty order text is reported as "(no number)".
  const BuiltJob auto_and_distribute =
      built({fixture_item("7", OrderPlacing::automatic()), fixture_item("", OrderPlacing::distribute())});
  const BuiltJob same_number_two_sizes =
      built({fixture_item("7", OrderPlacing::fixed(300, 200)), fixture_item("7", OrderPlacing::fixed(400, 300))});
  // The poses lie on board 1, which leaves board 0 empty and makes the warnings say "panel 2". In
  // the crossing case the parts themselves stay apart: order 7's side spans x 300 to 360 and order
  // 8's starts at 362, while order 7's bottom reaches 380 and order 8's starts at 383. Order 8's
  // side thus sits above or below the end of order 7's bottom, and the borders around each order
  // cross.
  const struct {
    const char* what;
    // The table holds references, so the jobs built above must outlive it.
    const BuiltJob& job;
    std::vector<ManualPlacement> poses;
    std::vector<std::string> numbers;  // of the second board's borders
    std::vector<std::string> warnings;
  } cases[] = {
      {"two orders apart: a border each, no warning",
       two_auto,
       {pose("0/front#0", 1, 50, 300), pose("0/side#0", 1, 50, 400), pose("1/front#0", 1, 500, 300)},
       {"7", "8"},
       {}},
      {"borders that cross and hold each other's parts: one warning for the pair",
       two_auto,
       {pose("0/side#0", 1, 300, 300), pose("1/side#0", 1, 362, 300), pose("0/bottom#0", 1, 300, 333),
        pose("1/bottom#0", 1, 383, 333)},
       {"7", "8"},
       {"panel 2: the parts of orders 7 and 8 are mixed, so their borders cross; move them apart"}},
      {"a distribute order's part inside an auto order's border: the distribute order named first",
       auto_and_distribute,
       {pose("0/front#0", 1, 100, 100), pose("0/side#0", 1, 100, 152), pose("1/side#0", 1, 161, 152),
        pose("1/front#0", 1, 600, 400)},
       {"7"},
       {"panel 2: parts of order (no number) lie inside order 7's border; move them out of it"}},
      {"two fixed orders of one number but different sizes are two orders",
       same_number_two_sizes,
       {pose("0/front#0", 1, 50, 300), pose("1/front#0", 1, 500, 300)},
       {"7", "7"},
       {}},
  };
  for (const auto& c : cases) {
    auto laid = place_job(c.job, c.poses);
    ASSERT_TRUE(laid) << c.what << ": " << laid.error().text();
    ASSERT_EQ(laid->order_blocks.size(), 2u) << c.what;
    EXPECT_TRUE(laid->order_blocks[0].empty()) << c.what;
    std::vector<std::string> numbers;
    for (const OrderBlock& b : laid->order_blocks[1]) numbers.push_back(b.number);
    EXPECT_EQ(numbers, c.numbers) << c.what;
    EXPECT_EQ(panel_warnings(*laid), c.warnings) << c.what;
    // The borders are drawn as the board's region marks.
    EXPECT_EQ(has_mark(*laid, 1, "panel-2-region-1"), !c.numbers.empty()) << c.what;
  }
}

TEST(PlaceJob, ABorderPastTheBoardIsClippedToItOnlyPastTheSlack) {
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic()), fixture_item("8", OrderPlacing::automatic())});
  // A layout without poses is enough to obtain the sheet from which the border offset is read, so
  // the test does not repeat that number.
  auto probe = place_job(job, {});
  ASSERT_TRUE(probe);
  const double offset = order_nest_options(probe->sheet).border_offset;
  ASSERT_GT(offset, 0);
  // The side (60 wide) of order 7 near the right edge; order 8's front far from it.
  for (const double past : {0.5, 1e-7}) {
    // The side's right edge lands at 800 - offset + past and its border at 800 + past. With 0.5
    // the border reaches 800.5 and is cut back to 800; with 1e-7 it reaches 800.0000001 and stays.
    const double x = 800 - 60 - offset + past;
    auto laid = place_job(job, std::vector{pose("0/side#0", 0, x, 300), pose("1/front#0", 0, 100, 300)});
    ASSERT_TRUE(laid) << laid.error().text();
    ASSERT_EQ(laid->order_blocks[0].size(), 2u);
    const geometry::Rect& b = laid->order_blocks[0][0].outline.bounds();
    if (past > 1e-6) {
      EXPECT_LE(b.max_x, 800 + 1e-9) << past;
      EXPECT_GT(b.max_x, 800 - 1e-6) << past;
      // A positive area shows that clipping left a real outline and did not reverse the direction
      // of its ring.
      EXPECT_GT(laid->order_blocks[0][0].outline.signed_area(), 0) << past;
    } else {
      EXPECT_GT(b.max_x, 800) << past;  // left as it was: the slack holds it
    }
  }
}

TEST(PlaceJob, ACancelledRebuildEndsCancelled) {
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic())});
  CancelToken token;
  token.cancel();
  // place_job takes no token as an argument; run_with_token supplies it around the call. It is
  // cancelled beforehand, so a pose that would otherwise be laid out ends in the cancelled error.
  auto laid = run_with_token(&token, [&] { return place_job(job, std::vector{pose("0/front#0", 0, 10, 10)}); });
  ASSERT_FALSE(laid);
  EXPECT_TRUE(laid.error().is_cancelled());
}

}  // namespace
}  // namespace kolvo::job

namespace kolvo::job {
namespace place_job_test {

TEST(PlaceJob, ABoardRectangleTheLibraryRefusesEndsTheRun) {
  // A board of no width: the border of two orders reaches past it and the
  // board's rectangle to clip it to is refused.
  const BuiltJob job = built({fixture_item("7", OrderPlacing::automatic()), fixture_item("8", OrderPlacing::automatic())},
                             {{"SHEET_W", 0.0}});
  // Both orders must share the board: a board of one order gets no border, and nothing would then
  // need clipping. The zero width survives built() because the caller's setting is kept.
  auto laid = place_job(job, std::vector{pose("0/side#0", 0, 10, 100), pose("1/side#0", 0, 10, 300)});
  ASSERT_FALSE(laid);
  EXPECT_EQ(laid.error().kind, nest::NestErrorKind::Message);
  EXPECT_EQ(laid.error().message, "invalid argument: width must be > 0, got 0.0");
}

}  // namespace
}  // namespace kolvo::job
