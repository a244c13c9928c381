/*
 * Checks the maker's mark from small pieces to whole arrangements: the text lines, how a name
 * wraps, how tall a block is, and where text, QR code and logo land together. Line widths and
 * block heights are measured for text of height 1 and scaled afterwards; each new line starts 1.35
 * text heights below the last. Y points up, so a block hangs down from its top. Glyphs arrive as
 * strokes, the code as areas and the logo as polygons, and token numbers pick out single glyphs in
 * a block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mark_base/maker_identity.h"
#include "mark/maker_mode.h"
#include "mark/qr/qr_code.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "product/builders/elements/maker_text.h"
#include "product/builders/elements/tests/maker_test_support.h"

namespace kolvo::product {
namespace maker_blocks_test {

using test::settings_of;
using test::strokes_bounds;

// The rectangle fills the view box, so the logo is as wide as it is high and its drawn bounds
// equal the size it was given.
constexpr const char* kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>";

// Parsing yields a result around an optional, since a setting may validly name no art; hence the
// two dereferences.
MarkArtRef square_logo() {
  auto art = parse_mark_art(kSquare);
  EXPECT_TRUE(art && art->has_value());
  return **art;
}

mark::QrSymbol default_code() {
  auto qr = encode_maker_qr(mark_base::maker_identity({}));
  EXPECT_TRUE(qr);
  return *qr;
}

TEST(MakerText, LinesFromIdentityAndSerial) {
  const mark_base::MakerIdentity identity = mark_base::maker_identity({});
  EXPECT_EQ(maker_mark_lines(identity, {}), (std::vector<std::string>{"Made with Kolvo", "kolvo.app/maker"}));
  // A serial number of blanks counts as none, so only the name and the address remain.
  EXPECT_EQ(maker_mark_lines(identity, settings_of({{"SERIAL_NO", "  "}})).size(), 2u);
  // The serial number stands bare here, not behind "Serial No.".
  EXPECT_EQ(maker_mark_lines(identity, settings_of({{"SERIAL_NO", 17}})),
            (std::vector<std::string>{"Made with Kolvo", "kolvo.app/maker", "17"}));
  // Blanks around a serial number are trimmed before it becomes a line.
  EXPECT_EQ(url_serial_lines("a.b", settings_of({{"SERIAL_NO", " 42 "}})), (std::vector<std::string>{"a.b", "42"}));
}

TEST(MakerText, WrapsAndSplitsTheName) {
  const std::vector<std::string> words{"Oak", "and", "Iron"};
  EXPECT_EQ(wrap_words(words, 0.1), words);  // every word alone, none broken
  EXPECT_EQ(wrap_words(words, 100), (std::vector<std::string>{"Oak and Iron"}));
  // No words still give one empty line, so a caller can read the first line without a check.
  EXPECT_EQ(wrap_words({}, 5), (std::vector<std::string>{""}));
  // The limit is inclusive: a width exactly that of "Oak and" still holds both words.
  EXPECT_EQ(wrap_words(words, widest_line({"Oak and"})), (std::vector<std::string>{"Oak and", "Iron"}));

  struct Case {
    std::string name;
    std::vector<std::size_t> line_counts;
  };
  // A name is offered on one, two and three lines as far as its words allow, and five words still
  // stop at three lines.
  for (const Case& c : std::vector<Case>{
           {"Kolvo", {1}},
           {"  ", {1}},
           {"Made with Kolvo", {1, 2, 3}},
           {"Oak\u00A0Iron", {1, 2}},  // Unicode white space separates words
           {"one two three four five", {1, 2, 3}},
       }) {
    const auto candidates = name_line_candidates(c.name);
    std::vector<std::size_t> counts;
    for (const auto& lines : candidates) counts.push_back(lines.size());
    EXPECT_EQ(counts, c.line_counts) << c.name;
    // The one-line candidate is the name unchanged, so a no-break space stays in it even though it
    // separates words for the longer splits. A blank name becomes one empty line.
    EXPECT_EQ(candidates.front().front(), std::string(c.name == "  " ? "" : c.name)) << c.name;
  }
  const auto five = name_line_candidates("one two three four five");
  // Joining the two lines again gives the whole name, so the split neither drops nor reorders a
  // word.
  EXPECT_EQ(five[1].front() + " " + five[1].back(), "one two three four five");
}

TEST(MakerText, BlockHeightCountsTheLastDescent) {
  EXPECT_EQ(lines_block_height({}).height, 0.0);
  // One cap height plus one step of 1.35 makes 2.35, in units of the text height; capitals have no
  // descent to add.
  EXPECT_DOUBLE_EQ(lines_block_height({"HELLO", "KOLVO"}).height, 2.35);
  EXPECT_EQ(lines_block_height({"HELLO", "KOLVO"}).lines, 2u);
  EXPECT_GT(lines_block_height({"HELLO", "ugly"}).height, 2.35 + 0.1);
  EXPECT_DOUBLE_EQ(lines_block_height({"ugly", "KOLVO"}).height, 2.35);  // only the last line's
}

TEST(MakerBlocks, CentredLinesStepDown) {
  // Text 2 high steps down by 1.35 × 2 = 2.7, which gives the tops 10, 7.3 and 4.6.
  auto art = centred_lines_block({"HIH", "HIH", "HIH"}, 2, 7, 10);
  ASSERT_TRUE(art) << art.error().message;
  // Three glyphs a line, tokens numbered through the block.
  const double tops[] = {10, 7.3, 4.6};
  for (int line = 0; line < 3; ++line) {
    auto first = strokes_bounds(*art, 3 * line);
    auto last = strokes_bounds(*art, 3 * line + 2);
    ASSERT_TRUE(first && last);
    EXPECT_NEAR(first->max_y, tops[line], 1e-9);
    EXPECT_NEAR(first->min_y, tops[line] - 2, 1e-9);
    // Centred by the advance: the strokes only as closely as the glyphs' bearings.
    EXPECT_NEAR((first->min_x + last->max_x) / 2, 7, 0.01);
  }
}

TEST(MakerBlocks, RowCentresTheTextAgainstTheCode) {
  const mark::QrSymbol qr = default_code();
  struct Case {
    std::vector<std::string> lines;
    double side;
    double drop;  // of the text's top below the row's top
  };
  for (const Case& c : std::vector<Case>{
           {{"HOW", "NOW"}, 20, (20 - 7.05) / 2},
           // A descent that would pass below a short code holds the text up.
           {{"HOW", "jpg"}, 8, 0},
       }) {
    auto art = mark_row_with_qr(c.lines, 3, 0, 50, MarkRow{&qr, c.side, std::nullopt});
    ASSERT_TRUE(art) << art.error().message;
    auto text = strokes_bounds(*art, 0);
    ASSERT_TRUE(text);
    EXPECT_NEAR(text->max_y, 50 - c.drop, 1e-9);
    auto code = test::polygons_bounds(art->areas);
    ASSERT_TRUE(code);
    EXPECT_NEAR(code->max_y, 50, 1e-9);
    EXPECT_NEAR(code->max_x - code->min_x, c.side, 1e-9);
    // text, 1.5 mm, code: centred on x = 0 by the text's advance.
    const double e = 3 * widest_line(c.lines);
    EXPECT_NEAR(code->max_x, (e + 1.5 + c.side) / 2, 1e-9);
    // All modules of one code share one token.
    for (std::int32_t token : art->area_tokens) EXPECT_EQ(token, art->area_tokens.front());
  }
  // A logo without a code is not drawn.
  auto plain = mark_row_with_qr({"HOW"}, 3, 0, 0, MarkRow{nullptr, 20, square_logo()});
  // Comparing the whole art shows that the 20 mm side has no effect without a code: the text is
  // not moved to centre on it.
  auto alone = centred_lines_block({"HOW"}, 3, 0, 0);
  ASSERT_TRUE(plain && alone);
  EXPECT_EQ(*plain, *alone);
}

TEST(MakerBlocks, StackedBlockPlacesRowBetweenLines) {
  const mark::QrSymbol qr = default_code();
  const StackedMarkPlan plan = StackedMarkPlan::create({"HOW"}, {"NOW"}, 2, 10, 1);
  EXPECT_EQ(plan.lines(), (std::vector<std::string>{"HOW", "NOW"}));
  // The plan's height covers the text alone, 2 × 2.35 = 4.7; the 10 mm row and its gaps are not in
  // it.
  EXPECT_DOUBLE_EQ(plan.height(), 2 * 2.35);

  // Without a code the logo is dropped as well, and the two lists of lines close up into one block
  // at the normal step, 1.35 × 2 = 2.7.
  auto without = stacked_mark_block(plan, 0, 0, nullptr, square_logo());
  ASSERT_TRUE(without) << without.error().message;
  EXPECT_TRUE(without->polygons.empty() && without->areas.empty());
  ASSERT_TRUE(strokes_bounds(*without, 3));
  EXPECT_NEAR(strokes_bounds(*without, 3)->max_y, -2.7, 1e-9);  // after the usual 0.35·h

  // Downward: the top line ends at −2, the row runs from −3.5 to −13.5, and the bottom line starts
  // at −15. Across: 10 + 1.5 + 10 = 21.5, so the row reaches 10.75 to either side.
  auto with = stacked_mark_block(plan, 0, 0, &qr, square_logo());
  ASSERT_TRUE(with) << with.error().message;
  // Top line, 1.5, logo | 1.5 | code (both 10 high) centred on 0, 1.5, bottom line.
  auto logo = test::polygons_bounds(with->polygons);
  auto code = test::polygons_bounds(with->areas);
  ASSERT_TRUE(logo && code);
  EXPECT_NEAR(logo->min_x, -10.75, 1e-6);
  EXPECT_NEAR(logo->max_y, -3.5, 1e-6);
  EXPECT_NEAR(code->min_x, 0.75, 1e-9);
  EXPECT_NEAR(code->max_x, 10.75, 1e-9);
  EXPECT_NEAR(code->max_y, -3.5, 1e-9);
  // The code's areas took token 3, so the bottom line's glyphs start at 4.
  ASSERT_TRUE(strokes_bounds(*with, 4));
  EXPECT_NEAR(strokes_bounds(*with, 4)->max_y, -15, 1e-9);
}

TEST(MakerQrFit, ModeNamesAndModuleMessage) {
  // Each accepted value must come back under its own name, because messages quote the mode by that
  // name.
  for (const char* value : {"yes", "logo", "only", "logo_qr", "qr_logo", "logo_only", "no"}) {
    EXPECT_EQ(maker_qr_mode_name(mark::maker_qr_mode(settings_of({{"MAKER_QR", value}}))), value);
  }
  // Values are matched by case, and one that is not recognised turns the code off instead of
  // failing.
  EXPECT_EQ(maker_qr_mode_name(mark::maker_qr_mode(settings_of({{"MAKER_QR", "Yes"}}))), "no");

  // The check receives no settings, so the "MAKER_QR=yes" in its message is worked out from this
  // mode.
  const mark::MakerQrMode yes{true, true, false};
  EXPECT_TRUE(check_field_qr_modules(yes, 0.5, 10, 10));
  // A module short of the floor by rounding alone, here by 5e-10 mm, is accepted.
  EXPECT_TRUE(check_field_qr_modules(yes, 0.4999999995, 10, 10));
  // 10 / 21 = 0.476 is printed as 0.48, and the field's 10.4 and 9.5 are both printed as 10.
  auto refused = check_field_qr_modules(yes, 10.0 / 21, 10.4, 9.5);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "\tMAKER_QR=yes: the maker QR would engrave at 0.48 mm modules, under the 0.5 mm floor in this 10 × 10 mm "
            "field — turn the QR off, enlarge the part, or lower MAKER_QR_EC");
}

TEST(MakerQrFit, TextBesideTheCode) {
  const mark_base::Settings yes = settings_of({{"MAKER_QR", "yes"}});
  const mark_base::MakerIdentity identity = mark_base::maker_identity(yes);
  const mark::QrSymbol qr = default_code();
  struct Case {
    bool logo;
    double side;
  };
  // Alone, the code takes the full 20 mm height and leaves 60 − 20 − 1.5 = 38.5 mm for text. With
  // the logo, 15.75 + 1.5 + 15.75 = 33 mm go to the two squares, leaving 25.5 mm after one more
  // gap.
  for (const Case& c : {Case{false, 20}, Case{true, 15.75}}) {
    const auto logo = c.logo ? std::optional<MarkArtRef>(square_logo()) : std::nullopt;
    auto laid = mark_text_with_qr(identity, yes, MarkBox{100, 50, 60, 20}, logo);
    ASSERT_TRUE(laid) << laid.error().message;
    EXPECT_DOUBLE_EQ(laid->module_size, c.side / qr.size());
    auto code = test::polygons_bounds(laid->art.areas);
    ASSERT_TRUE(code);
    EXPECT_NEAR(code->max_x - code->min_x, c.side, 1e-9);
    EXPECT_NEAR(code->max_y, 50, 1e-9);
    auto text = strokes_bounds(laid->art);
    ASSERT_TRUE(text);
    // The text ends at least 1.5 mm before its neighbour, which is the logo if there is one and
    // otherwise the code.
    EXPECT_LE(text->max_x, code->min_x - 1.5 - (c.logo ? c.side + 1.5 : 0) + 1e-6);
    // The box's x is its centre, so its left edge is 100 − 60 / 2 = 70.
    EXPECT_GE(text->min_x, 70 - 1e-6);
    if (c.logo) {
      auto mark = test::polygons_bounds(laid->art.polygons);
      ASSERT_TRUE(mark);
      EXPECT_NEAR(mark->max_x - mark->min_x, 15.75, 1e-6);
      EXPECT_NEAR(code->min_x - mark->max_x, 1.5, 1e-6);
    }
    // Reading the drawn areas back proves that position and scaling left the code intact, which
    // its bounds alone cannot show.
    EXPECT_EQ(test::decode_qr_areas(laid->art.areas, laid->module_size), mark::compact_url("https://kolvo.app/maker"));
  }
  // Too narrow for 0.5 mm modules: the module sentence, before any text size.
  auto narrow = mark_text_with_qr(identity, yes, MarkBox{0, 0, 20, 20}, std::nullopt);
  ASSERT_FALSE(narrow);
  EXPECT_TRUE(narrow.error().message.starts_with("\tMAKER_QR=yes: the maker QR would engrave at 0.32 mm modules"))
      << narrow.error().message;
  // The code fits but the text would be under 1 mm.
  const mark_base::Settings long_name = settings_of({{"MAKER_QR", "yes"}, {"MAKER_NAME", "The Long Named Workshop of the Far Northern Coast"}});
  // Guards the premise of the next case: beside a 13 mm code and its gap 25.5 mm remain, and the
  // name is wider than that even at 1 mm. If the font or name changed, this would fail first.
  ASSERT_GT(widest_line({"The Long Named Workshop of the Far Northern Coast"}), 40 - 13 - 1.5);
  auto cramped = mark_text_with_qr(mark_base::maker_identity(long_name), long_name, MarkBox{0, 0, 40, 13}, std::nullopt);
  ASSERT_FALSE(cramped);
  EXPECT_EQ(cramped.error().message,
            "\tMAKER_QR=yes: the maker QR leaves no room for legible text beside it in this 40 × 13 mm field — "
            "turn the QR off or enlarge the part");
}

TEST(MakerQrFit, StackedPlanPrefersLargeTextAndFewLines) {
  const std::vector<std::string> details{"kolvo.app/maker"};
  // Room for everything at 3.5 mm: the one-line name is kept.
  auto roomy = plan_stacked_mark("Made with Kolvo", details, 25, 0, 200, 200);
  ASSERT_TRUE(roomy);
  EXPECT_EQ(roomy->top().size(), 1u);
  EXPECT_DOUBLE_EQ(roomy->text_height(), 3.5);
  EXPECT_DOUBLE_EQ(roomy->qr_side(), 25);
  // A narrow box splits the name rather than shrink it (the address is short).
  auto narrow = plan_stacked_mark("Made with Kolvo", {"k.io"}, 25, 0, 20, 80);
  ASSERT_TRUE(narrow);
  EXPECT_GT(narrow->top().size(), 1u);
  // The right side is the size the unsplit name would reach in 20 mm, so the split must gain
  // something over it.
  EXPECT_GT(narrow->text_height(), 20 / widest_line({"Made with Kolvo"}));
  EXPECT_LE(widest_line(narrow->lines()) * narrow->text_height(), 20);
  // With a logo the code never exceeds (w − 1.5)/(a + 1), nor 25 mm.
  for (double w : {20.0, 40.0, 80.0}) {
    auto with_logo = plan_stacked_mark("Kolvo", details, 25, 2, w, 100);
    // At w = 20 a side of at most 6.17 mm cannot reach the module floor, so having no plan is a
    // valid answer.
    if (!with_logo) continue;
    EXPECT_LE(with_logo->qr_side(), std::fmin((w - 1.5) / 3, 25) + 1e-12);
    // This 25 counts modules along a side, not millimetres: 12.83 / 25 = 0.513 mm just passes.
    EXPECT_GE(with_logo->qr_side() / 25, kMakerQrModuleFloor);
  }
  // Even the full 10 mm would give modules of 10 / 25 = 0.4 mm, so the planner returns nothing
  // instead of a plan below the floor.
  EXPECT_FALSE(plan_stacked_mark("Made with Kolvo", details, 25, 0, 10, 10));
}

}  // namespace
}  // namespace kolvo::product
