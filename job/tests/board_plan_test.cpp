// The board plan: the dowel pair of a two-sided job, the pin-row warnings to
// the byte, the keep-outs, the gaps; and the job's warnings.
#include "job/board_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/settings/pin_row_checks.h"
#include "job/nest_parts.h"
#include "job/tests/fixture_product.h"
#include "job/tests/job_test_pieces.h"

namespace kolvo::job {
namespace board_plan_test {

using mark_base::Settings;

// Shared tail of the warnings for a row of two or more dowels that still gives no pair. Each
// expected text puts its own cause in front of it, so a change of wording here shifts several
// cases at once. The single-dowel case has its own full sentence and does not use it.
const std::string kNoPair =
    ": the board takes no pair, so its back cannot be lined up on the pins; use a longer board, or line it up by "
    "its datum corner with no pin row";

// Builds the part of a setup these tests vary and leaves its other fields, such as the widest
// label, at their defaults. The expectations below treat furniture 0 as the datum label's
// keep-outs, 1 as a single corner mark and 2 as no marks.
SheetSetup setup_of(double width, double length, std::uint8_t furniture, double spacing = 9.35) {
  SheetSetup setup;
  setup.width = width;
  setup.length = length;
  setup.furniture = furniture;
  setup.spacing = spacing;
  return setup;
}

Settings two_sided(Settings::Map values) {
  // `emplace` does not replace an existing key, so a case that gave its own SCORE_EDGES would keep
  // it and might no longer be two-sided.
  values.emplace("SCORE_EDGES", "front_back");
  return Settings(std::move(values));
}

// Compares box by box in list order, so the expected lists must follow the plan's own order. The
// small tolerance absorbs rounding where a test reaches the same figure by different arithmetic,
// such as 5 - 1.175 against 3.825.
bool same_boxes(const std::vector<nest::KeepOut>& a, const std::vector<nest::KeepOut>& b) {
  // Unequal lengths must leave here, because the loop indexes both lists by the size of the first.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i].x - b[i].x) > 1e-12 || std::abs(a[i].y - b[i].y) > 1e-12 ||
        std::abs(a[i].width - b[i].width) > 1e-12 || std::abs(a[i].length - b[i].length) > 1e-12)
      return false;
  }
  return true;
}

// Text for failure messages only. `std::to_string` prints six decimals, so two boxes that differ
// by less than that fail the comparison yet look alike here.
std::string boxes_text(const std::vector<nest::KeepOut>& boxes) {
  std::string out;
  for (const nest::KeepOut& k : boxes)
    out += "(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ", " + std::to_string(k.width) + ", " +
           std::to_string(k.length) + ") ";
  return out;
}

TEST(PlanBoard, PinPairAndWarnings) {
  // A 6.1 mm hole (the default dowel and fit) has a 10.05 mm square half; a
  // 6 mm one with no fit a 10 mm half.
  const Settings::Map exact = {{"PIN_D", 6.0}, {"PIN_FIT", 0.0}, {"TOOL", 0.5}};
  // `insert` keeps what is already there, so on a shared key the base wins over the added values.
  // The cases add only PIN_HOLES, which the base lacks.
  auto with = [](Settings::Map base, Settings::Map more) {
    base.insert(more.begin(), more.end());
    return base;
  };
  // The pair is centred on the board, so a dowel sits half the board width less half the spacing
  // from the side. On 600 mm, dowels 100 and 700 would leave 300 - 300 = 0 against an edge of 30,
  // while 100 and 500 leave 300 - 200 = 100 and pass. On 220 mm, dowels 10 and 210 leave 110 - 100
  // = 10, exactly the edge asked for, which still passes.
  const struct {
    const char* what;
    Settings settings;
    SheetSetup setup;
    // Half the distance between the two chosen dowels: 100 and 500 give 200.
    std::optional<double> half;  // none: no pin row
    // The complete list in order, so an extra warning fails a case as surely as a missing one. In
    // the rejected row, the -20.0 is the row's Y of 10 less the edge of 30.
    std::vector<std::string> warnings;
  } cases[] = {
      {"the widest spacing that keeps the edge: 400, the pair 100/500",
       two_sided({{"PIN_HOLES", "100,300,500,700"}, {"PIN_EDGE", 30.0}, {"PIN_ROW_Y", 40.0}}), setup_of(600, 400, 2), 200.0, {}},
      {"the widest passes when it keeps the edge", two_sided({{"PIN_HOLES", "10,110,210"}, {"PIN_EDGE", 10.0}}),
       setup_of(220, 400, 2), 100.0, {}},
      {"the widest fails the edge, the next passes", two_sided({{"PIN_HOLES", "10,110,210"}, {"PIN_EDGE", 30.0}, {"PIN_ROW_Y", 40.0}}),
       setup_of(200, 400, 2), 50.0, {}},
      {"a square exactly the spacing from the datum mark", two_sided(with(exact, {{"PIN_HOLES", "24,164"}})),
       setup_of(188, 400, 1, 4), 70.0, {}},
      {"a square nearer the datum mark", two_sided(with(exact, {{"PIN_HOLES", "24,164"}})), setup_of(187, 400, 1, 4),
       std::nullopt,
       {"the 187 mm board is too short for the innermost alignment pin pair clear of its ends and marks" + kNoPair}},
      {"the same board without marks", two_sided(with(exact, {{"PIN_HOLES", "24,164"}})), setup_of(187, 400, 2, 4),
       70.0, {}},
      {"board shorter than the pin row", two_sided({{"PIN_HOLES", "100,500"}}), setup_of(600, 22, 2), std::nullopt,
       {"the 22 mm board does not reach the pin row, its holes 20.0 mm up it" + kNoPair}},
      {"board shorter than the pin row, no pair either", two_sided({{"PIN_HOLES", "100,500"}}), setup_of(60, 23, 0),
       std::nullopt, {"the 23 mm board does not reach the pin row, its holes 20.0 mm up it" + kNoPair}},
      {"row rejected", two_sided({{"PIN_HOLES", "100,500"}, {"PIN_ROW_Y", 10.0}, {"PIN_EDGE", 30.0}}),
       setup_of(600, 400, 2), std::nullopt,
       {"the alignment pin row is not possible: a board's bottom edge would sit at Y -20.0, past the machine's "
        "origin" +
        kNoPair}},
      {"one dowel", two_sided({{"PIN_HOLES", "100"}}), setup_of(600, 400, 2), std::nullopt,
       {"two-sided job with no alignment pin row: each board is registered by its datum corner, so the back "
        "face's alignment is not guaranteed"}},
      {"cutter wider than the hole: warned, row kept",
       two_sided({{"PIN_HOLES", "100,500"}, {"MACHINING", "router"}, {"PIN_D", 3.0}, {"PIN_FIT", 0.0}}),
       setup_of(600, 400, 2), 200.0,
       {"the 3.175 mm cutter is wider than the pin hole (3.000 mm): cut the pin holes on the laser or with a smaller "
        "cutter"}},
      {"trim wider than the clamping border",
       two_sided({{"PIN_HOLES", "100,500"}, {"TRIM_CORNER", "yes"}, {"TRIM_WIDTH", 8.0}, {"CLAMP_BORDER", 5.0}}),
       setup_of(600, 400, 2), 200.0,
       {"the reference corner's 8.0 mm trim is wider than the 5.0 mm clamping border: widen the border to at least "
        "the trim, so nothing on the board reaches into the trimmed strip"}},
      {"cutter then trim", two_sided({{"PIN_HOLES", "100,500"}, {"PIN_D", 3.0}, {"PIN_FIT", 0.0},
                                      {"TRIM_CORNER", "yes"}, {"TRIM_WIDTH", 8.0}}),
       setup_of(600, 400, 2), 200.0,
       {"the 3.175 mm cutter is wider than the pin hole (3.000 mm): cut the pin holes on the laser or with a smaller "
        "cutter",
        "the reference corner's 8.0 mm trim is wider than the 5.0 mm clamping border: widen the border to at least "
        "the trim, so nothing on the board reaches into the trimmed strip"}},
      {"one-sided: no row even with dowels", Settings(Settings::Map{{"PIN_HOLES", "100,500"}, {"PIN_D", 3.0}}),
       setup_of(600, 400, 2), std::nullopt, {}},
      {"a laser is never scored", two_sided({{"PIN_HOLES", "100"}, {"MACHINING", "laser"}}), setup_of(600, 400, 2),
       std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const auto plan = plan_board(c.settings, c.setup, {});
    // An ASSERT ends the whole test, not just this case, so the case's name is streamed to show
    // where the table stopped.
    ASSERT_TRUE(plan) << c.what;
    EXPECT_EQ(plan->pin_row_warnings, c.warnings) << c.what;
    // Must stop the test on a mismatch, since the block below dereferences the plan's pin row
    // whenever the case expects one.
    ASSERT_EQ(plan->pin_row.has_value(), c.half.has_value()) << c.what;
    std::vector<nest::KeepOut> expected;
    // The marks' boxes go in before the pin squares because the comparison goes by position.
    if (c.setup.furniture == 0) expected = datum_label_keep_outs(!c.setup.widest_label.empty(), 0, "");
    // This mark decides the 188 and 187 mm cases. Dowels 24 and 164 have a half spacing of 70, so
    // on 188 mm the left hole is at 94 - 70 = 24 and its 10 mm half square starts at 14, just 4
    // from the mark's edge at 10. On 187 mm it starts at 13.5, which leaves 3.5 and is refused at
    // a spacing of 4.
    if (c.setup.furniture == 1) expected = {{0, 0, 10, 10}};
    if (c.half) {
      EXPECT_EQ(plan->pin_row->half_spacing, *c.half) << c.what;
      EXPECT_EQ(plan->pin_row->board_width, c.setup.width) << c.what;
      EXPECT_TRUE(plan->pin_row->scored_both_faces) << c.what;
      // Half the side of the square kept free around a hole: the hole's radius, fit included, plus
      // 7 mm.
      const double h = (plan->pin_row->row.d + plan->pin_row->row.fit) / 2 + 7;
      const double edge = plan->pin_row->row.edge, mid = c.setup.width / 2;
      // Left square, then right, each centred on its hole at the row's edge distance up the board.
      // For 600 mm and a half of 200 the centres are at x 100 and 500; with the 6.1 mm hole the
      // left box starts at x 89.95 and is 20.1 mm wide.
      expected.push_back({mid - *c.half - h, edge - h, 2 * h, 2 * h});
      expected.push_back({mid + *c.half - h, edge - h, 2 * h, 2 * h});
    }
    EXPECT_TRUE(same_boxes(plan->keep_outs, expected)) << c.what << ": " << boxes_text(plan->keep_outs);
  }
}

TEST(PlanBoard, DefaultRowSeatsItsPair) {
  // The dowels 203 and 638 are 435 apart on the default row; with no marks a
  // 600 mm board seats on the widest pair its edge allows.
  const auto plan = plan_board(two_sided({}), setup_of(600, 400, 2), {});
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->pin_row);
  // The same edge rule solved for the spacing: the outer holes may come no nearer the board's
  // sides than the row's edge distance. A bound is checked here and not a figure, so the default
  // dowels can change without breaking the test.
  EXPECT_LE(plan->pin_row->half_spacing, 300 - plan->pin_row->row.edge);
  // The half spacing must also belong to real dowels of the row, which the bound above does not
  // show.
  EXPECT_TRUE(document::seat_pin_pair(plan->pin_row->row.holes, 600, plan->pin_row->half_spacing));
}

// The settings hold no SCORE_EDGES here, so the second side comes from the pieces alone: one piece
// with back geometry is enough, even beside a piece that has none.
TEST(PlanBoard, BackFaceMakesTheJobTwoSided) {
  part::PartGeometry front = testing::piece("front", testing::rect(0, 0, 100, 50));
  front.back = std::make_unique<part::PartGeometry>(testing::piece("front", testing::rect(0, 0, 100, 50)));
  const auto pieces = testing::job_pieces({{{front, 1}, {testing::piece("side", testing::rect(0, 0, 60, 30)), 1}}});
  const auto plan = plan_board(Settings(Settings::Map{{"PIN_HOLES", "100,500"}}), setup_of(600, 400, 0), pieces);
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->pin_row);
  // Two-sided through a back face is kept apart from two-sided through scoring, so this flag stays
  // false although there is a pin row.
  EXPECT_FALSE(plan->pin_row->scored_both_faces);
  // Two pieces reserve the counter's room in the label strip.
  ASSERT_EQ(plan->keep_outs.size(), 4u);
  // The first two of the four boxes belong to the label and the last two are the pin squares. The
  // size check above makes the indexing valid.
  EXPECT_TRUE(same_boxes(std::vector<nest::KeepOut>{plan->keep_outs[0], plan->keep_outs[1]}, datum_label_keep_outs(true, 2, "")));

  const auto plain = testing::job_pieces({{{testing::piece("side", testing::rect(0, 0, 60, 30)), 1}}});
  // The counterpart: the same dowels and board, but no piece has a back, so no row is planned and
  // the label's boxes are the only keep-outs. With a single piece, no counter room is reserved
  // either.
  const auto one_sided = plan_board(Settings(Settings::Map{{"PIN_HOLES", "100,500"}}), setup_of(600, 400, 0), plain);
  ASSERT_TRUE(one_sided);
  EXPECT_FALSE(one_sided->pin_row);
  EXPECT_TRUE(same_boxes(one_sided->keep_outs, datum_label_keep_outs(false, 1, "")));
}

TEST(PlanBoard, BorderStrips) {
  // Cut 3.175 and clamping border 5 less the spacing 9.35 leave b - 1.175.
  const struct {
    const char* what;
    Settings::Map values;
    // In the order left, right, top, bottom. Y grows from the bottom edge, so the top strip starts
    // at 400 - 5.825. A border of 1 would give 1 - 1.175 = -0.175 and yields no strip, as do a
    // negative border and one given as text.
    std::vector<nest::KeepOut> strips;
  } cases[] = {
      {"left 5", {{"BORDER_LEFT", 5.0}}, {{0, 0, 3.825, 400}}},
      {"left 1 would be negative", {{"BORDER_LEFT", 1.0}}, {}},
      {"negative and text borders", {{"BORDER_LEFT", -5.0}, {"BORDER_TOP", "9"}}, {}},
      {"all four", {{"BORDER_LEFT", 5.0}, {"BORDER_RIGHT", 6.0}, {"BORDER_TOP", 7.0}, {"BORDER_BOTTOM", 8.0}},
       {{0, 0, 3.825, 400}, {600 - 4.825, 0, 4.825, 400}, {0, 400 - 5.825, 600, 5.825}, {0, 0, 600, 6.825}}},
  };
  for (const auto& c : cases) {
    // One-sided with furniture 2, so neither pin squares nor marks mix with the strips and the
    // list can be compared whole.
    const auto plan = plan_board(Settings(c.values), setup_of(600, 400, 2), {});
    ASSERT_TRUE(plan) << c.what;
    EXPECT_TRUE(same_boxes(plan->keep_outs, c.strips)) << c.what << ": " << boxes_text(plan->keep_outs);
  }
}

// Borders that take the whole board are said, with the numbers the form
// shows; borders that leave room say nothing.
TEST(PlanBoard, BordersThatLeaveNoRoomAreWarned) {
  // The clamping border counts twice, once per side. 5 + 5 + 300 + 289 = 599 of 600 mm stays
  // quiet, and 290 makes it 600, which warns: taking exactly the whole size already counts as no
  // room. The last case reaches its 400 mm limit in the same way, 200 + 50 + 150.
  const struct {
    Settings::Map values;
    std::string warning;  // empty: none
  } cases[] = {
      {{{"BORDER_LEFT", 300.0}, {"BORDER_RIGHT", 289.0}}, ""},
      {{{"BORDER_LEFT", 300.0}, {"BORDER_RIGHT", 290.0}},
       "the borders leave no room for parts on the board: the 5 mm clamping border on both sides and the extra "
       "borders (left 300 mm, right 290 mm) take 600 mm of its 600 mm width; narrow the borders or use a larger "
       "board"},
      {{{"BORDER_TOP", 1000.0}, {"CLAMP_BORDER", 0.0}},
       "the borders leave no room for parts on the board: the 0 mm clamping border on both sides and the extra "
       "borders (top 1000 mm, bottom 0 mm) take 1000 mm of its 400 mm length; narrow the borders or use a larger "
       "board"},
      {{{"CLAMP_BORDER", 100.0}, {"BORDER_BOTTOM", 150.0}, {"BORDER_TOP", 50.0}},
       "the borders leave no room for parts on the board: the 100 mm clamping border on both sides and the extra "
       "borders (top 50 mm, bottom 150 mm) take 400 mm of its 400 mm length; narrow the borders or use a larger "
       "board"},
  };
  for (const auto& c : cases) {
    const auto plan = plan_board(Settings(c.values), setup_of(600, 400, 2), {});
    ASSERT_TRUE(plan) << c.warning;
    // Border warnings arrive in the same list as those about the pin row, so this test searches
    // the list and does not compare it whole.
    const auto& said = plan->pin_row_warnings;
    const bool warned = std::find(said.begin(), said.end(), c.warning) != said.end();
    if (c.warning.empty()) {
      // Matches on the opening words, so a border warning with other numbers would fail the quiet
      // case too.
      EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](const std::string& w) { return w.starts_with("the borders"); }));
    } else {
      EXPECT_TRUE(warned) << c.warning;
    }
  }
}

TEST(PlanBoard, GapsMarginsAndModes) {
  const struct {
    const char* what;
    Settings::Map values;
    // With web removal on, a gap shrinks to 1.1 times the cut, 3.4925 mm. "nested" narrows only
    // the gap between parts, while "arrays" narrows both.
    double part_gap, array_gap;
    // 0, 1 and 2 stand for no marks, "yes" and "order". The text must match exactly: "Order" and
    // the number 1.0 both give 0.
    std::uint8_t item_marks;
    bool edge_stock_on;
    // The expected edge stock: 5 by default, 0 when SHEET_EDGE_STOCK is "yes" and no border is
    // given, and the given 8 in the last case.
    double clamp;
  } cases[] = {
      {"off", {{"WEB_REMOVAL", "off"}}, 9.35, 9.35, 0, false, 5},
      {"nested", {{"WEB_REMOVAL", "nested"}, {"ITEM_MARKS", "yes"}}, 1.1 * 3.175, 9.35, 1, false, 5},
      {"arrays", {{"WEB_REMOVAL", "arrays"}, {"ITEM_MARKS", "order"}}, 1.1 * 3.175, 1.1 * 3.175, 2, false, 5},
      {"edge stock", {{"SHEET_EDGE_STOCK", "yes"}, {"ITEM_MARKS", "Order"}}, 9.35, 9.35, 0, true, 0},
      {"clamp given", {{"SHEET_EDGE_STOCK", "Yes"}, {"CLAMP_BORDER", 8.0}, {"ITEM_MARKS", 1.0}}, 9.35, 9.35, 0,
       false, 8},
  };
  for (const auto& c : cases) {
    // The setup's spacing of 7 differs from the 9.35 expected for the gaps, so a mix-up between
    // the two would show.
    const auto plan = plan_board(Settings(c.values), setup_of(600, 400, 2, 7), {});
    ASSERT_TRUE(plan) << c.what;
    EXPECT_DOUBLE_EQ(plan->part_gap, c.part_gap) << c.what;
    EXPECT_DOUBLE_EQ(plan->array_gap, c.array_gap) << c.what;
    EXPECT_EQ(plan->item_marks, c.item_marks) << c.what;
    EXPECT_EQ(plan->edge_stock_on, c.edge_stock_on) << c.what;
    EXPECT_EQ(plan->edge_stock, c.clamp) << c.what;
    EXPECT_EQ(plan->cut_width, 3.175) << c.what;
    // The cut plus the edge stock in force: 8.175 by default, 3.175 with edge stock on and 11.175
    // with a border of 8.
    EXPECT_EQ(plan->cut_plus_edge, 3.175 + c.clamp) << c.what;
    EXPECT_EQ(plan->keep_stock, 7) << c.what;  // the setup's
    EXPECT_EQ(plan->width, 600) << c.what;
    EXPECT_EQ(plan->length, 400) << c.what;
  }
}

TEST(JobWarnings, ItemsInOrderThenThePlans) {
  auto item = [](bool enabled, std::string order) {
    design::JobItem it;
    it.product = std::make_shared<testing::FixtureProduct>();
    it.enabled = enabled;
    it.order = std::move(order);
    return it;
  };
  // The disabled middle item gives no line but still takes up a number, so the last one is
  // reported as item 3. Its empty order leaves a trailing space in the text.
  const std::vector<design::JobItem> items = {item(true, "7"), item(false, "8"), item(true, "")};
  const auto warnings = job_warnings({"plan one", "plan two"}, Settings(), items);
  ASSERT_TRUE(warnings);
  EXPECT_EQ(*warnings, (std::vector<std::string>{"item 1, fixture-box: order 7", "item 3, fixture-box: order ",
                                                 "plan one", "plan two"}));

  // A back-face decal on a one-sided stock is named, not dropped in silence;
  // on a two-sided stock it is engraved and nothing is said.
  std::vector<design::JobItem> decorated = {item(true, "")};
  decorated[0].decals = {document::Decal::create("lid", "text", "A", 10, 10, 20, 5, 0, "label"),
                         document::Decal::create("side", "qr", "B", 10, 10, 20, 20, 0, "code")};
  // Only the second decal goes to the back, so the warning must count from one and name decal 2.
  decorated[0].decals[1].face = document::Face::Back;
  const std::string dropped =
      "item 1, fixture-box: decal 2 (qr on side) is on the back face, but the stock has one side, so it is left off; "
      "set Board sides to two to engrave it";
  // An empty string here means that SHEET_SIDES is left out altogether, which must act like "one".
  for (const auto& [sides, want] : std::vector<std::pair<std::string, bool>>{{"", true}, {"one", true}, {"two", false}}) {
    Settings settings = sides.empty() ? Settings() : Settings(Settings::Map{{"SHEET_SIDES", sides}});
    const auto said = job_warnings({}, settings, decorated);
    ASSERT_TRUE(said);
    // Counts exact matches, so the item's order line may stand beside it while a repeated warning
    // would still fail.
    EXPECT_EQ(std::count(said->begin(), said->end(), dropped), want ? 1 : 0) << sides;
  }

  // A text decal whose font lacks letters of it says which, and the fonts
  // the maker may pick are asked: no line font draws these.
  std::vector<design::JobItem> lettered = {item(true, "")};
  // The second decal is the control: all its letters can be drawn, and the whole-list comparison
  // below proves that it adds no line.
  lettered[0].decals = {document::Decal::create("lid", "text", "Zo\u00eb", 10, 10, 20, 5, 0, "label"),
                        document::Decal::create("lid", "text", "Zoe", 10, 10, 20, 5, 0, "label")};
  const auto gaps = job_warnings({}, Settings(), lettered);
  ASSERT_TRUE(gaps);
  EXPECT_EQ(*gaps, (std::vector<std::string>{
                       "item 1, fixture-box: order ",
                       "item 1, fixture-box: decal 1 (text on lid): 'Zo\u00eb' is engraved without \u00eb: the "
                       "Hershey-Sans line font has no glyph for it and leaves a gap in its place; none of the fonts "
                       "offered draws it either: write it with the letters the font has (A to Z, a to z, digits and "
                       "plain punctuation)"}));

  std::vector<design::JobItem> broken = items;
  // The item without a product is an enabled one. The call then returns an error in place of a
  // list, so the plan's own warning is not returned either.
  broken[2].product = nullptr;
  const auto failed = job_warnings({"plan"}, Settings(), broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "the item has no product");
}

}  // namespace
}  // namespace kolvo::job
