// Measuring, encoding and wrapping guide text in the real Charter fonts, and
// the height of every kind of block.
#include <gtest/gtest.h>

#include "guide/pdf/tests/guide_fonts.h"
#include "guide/pdf/win_ansi.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {
namespace text_test {

using testing::bold;
using testing::regular;
using testing::style_of;

// Checks guide text from single glyph widths up to whole blocks: measuring and encoding strings,
// breaking them into lines, then the heights and table columns that follow from those lines.
// Expected widths are summed from the parsed font's own table through w() and points() instead of
// being typed in. w() gives thousandths of the font size and throws for an unknown glyph name;
// points() scales a whole string to a size. The parsed fonts are shared between tests, so a test
// that needs a different font changes a copy.
double w(const char* glyph) { return regular().widths.at(glyph); }

TEST(WinAnsi, MeasuresByGlyphName) {
  EXPECT_EQ(measure_text(regular(), "Width: 12 mm"), w("W") + w("i") + w("d") + w("t") + w("h") + w("colon") +
                                                         w("space") + w("one") + w("two") + w("space") + w("m") + w("m"));
  EXPECT_EQ(measure_text(regular(), "1\u20132"), w("one") + w("endash") + w("two"));
  EXPECT_EQ(measure_text(regular(), "a\tb\n"), w("a") + w("b"));  // no glyph counts 0
  EXPECT_EQ(measure_text(regular(), "caf\u00e9"), w("c") + w("a") + w("f") + w("eacute"));
  EXPECT_EQ(measure_text(regular(), "\u0416"), 0.0);  // Ж is no WinAnsi letter: its fallback measures it
}

TEST(WinAnsi, EncodesTheSetAndNamesWhatFails) {
  auto dash = encode_win_ansi(regular(), "1\u20132 \u00d7 2\u00be\u00b0\u2019\u2022");
  ASSERT_TRUE(dash) << dash.error().message;
  // The literal is split after \x96 because a hex escape takes in all hex digits that follow it,
  // and the 2 would become part of the escape.
  EXPECT_EQ(*dash, std::string("1\x96" "2 \xd7 2\xbe\xb0\x92\x95"));
  EXPECT_EQ(glyph_name(U'\''), "quotesingle");
  EXPECT_EQ(glyph_name(U'-'), "hyphen");
  EXPECT_EQ(glyph_name(U'`'), "grave");
  EXPECT_EQ(glyph_name(U'\u00e9'), "eacute");
  EXPECT_EQ(glyph_name(U'\u0416'), std::nullopt);
  EXPECT_EQ(guide_characters().size(), 216u);  // all of WinAnsiEncoding

  auto accent = encode_win_ansi(regular(), "Caf\u00e9 Zo\u00eb M\u00fcller \u0152uvre \u00a0");
  ASSERT_TRUE(accent) << accent.error().message;
  // The no-break space that ends the input comes out as an ordinary space, so the result ends in
  // two of them.
  EXPECT_EQ(*accent, "Caf\xe9 Zo\xeb M\xfcller \x8cuvre  ");
  auto cyrillic = encode_win_ansi(regular(), "\u041b\u0430\u0432\u043a\u0430");
  ASSERT_FALSE(cyrillic);
  // All five letters fail, but the message quotes just the first, followed by the whole text and
  // the font's name.
  EXPECT_EQ(cyrillic.error().message, "'\u041b' in \"\u041b\u0430\u0432\u043a\u0430\" cannot be printed in a guide: its font "
            "CharterBT-Roman has plain Latin letters, digits and common signs only");
  // Tab and newline measure as 0 in the test above yet are refused here: a text that can be
  // measured need not be encodable.
  EXPECT_FALSE(encode_win_ansi(regular(), "a\tb"));
  EXPECT_FALSE(encode_win_ansi(regular(), "a\nb"));
  EXPECT_EQ(*encode_win_ansi(regular(), ""), "");

  GuideFont empty;
  empty.font_name = "Empty";
  EXPECT_EQ(measure_text(empty, "abc"), 0.0);
  EXPECT_FALSE(encode_win_ansi(empty, "a"));
  // Belonging to the WinAnsi set is not enough. Once the bullet has no width in the font it is
  // refused, while the hyphen still encodes.
  GuideFont no_bullet = regular();
  no_bullet.widths.erase("bullet");
  EXPECT_FALSE(encode_win_ansi(no_bullet, "\u2022"));
  EXPECT_TRUE(encode_win_ansi(no_bullet, "-"));
}

// Widths are thousandths of the font size, so a string measuring 2500 is 25 points wide at size
// 10.
double points(const std::string& text, double size = 10) { return measure_text(regular(), text) * size / 1000; }

TEST(Wrap, BreaksOnlyWhereTheLineIsWider) {
  struct Case {
    std::string what;
    std::string text;
    // Width in points of the first line; `other` is the width of the lines after it. They differ
    // where a label or a lead takes up part of the first line.
    double first;
    double other;
    std::vector<std::string> lines;
  };
  const double ab = points("aaa bbb");
  const Case cases[] = {
      {"exact fit stays", "aaa bbb", ab, ab, {"aaa bbb"}},
      {"wider by a hair breaks", "aaa bbb", ab - 1e-9, ab, {"aaa", "bbb"}},
      {"a word wider than the line stands alone", "aaaaaaaaaa b", 1, 1000, {"aaaaaaaaaa", "b"}},
      {"two spaces kept inside a line", "aaa  bbb", 1000, 1000, {"aaa  bbb"}},
      {"a leading space is an empty first word, replaced", " aaa", 1000, 1000, {"aaa"}},
      {"empty text is one empty line", "", 10, 10, {""}},
      {"spaces only are one empty line", "  ", 10, 10, {""}},
      {"extra spaces stay at the line's end", "aaa  bbb", ab, 1000, {"aaa ", "bbb"}},
      {"later lines use their own width", "aa bb cc dd", points("aa"), points("bb cc dd"), {"aa", "bb cc dd"}},
      {"a negative first width keeps the first word", "aa bb", -50, 1000, {"aa", "bb"}},
      {"a word wider than every line is broken between its letters", "bb aaaaaaaaaa", points("aaaa"),
       points("aaaa"), {"bb", "aaaa", "aaaa", "aa"}},
      {"and from the narrower first line on", "aaaaaaaaaa", points("aa"), points("aaaa"), {"aa", "aaaa", "aaaa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size has to be the default of points(), or the exact-fit widths in the table would no
    // longer fit exactly.
    EXPECT_EQ(wrap_paragraph(regular(), 10, c.text, c.first, c.other), c.lines);
  }
}

TEST(Wrap, LabelAndNoteNarrowTheirFirstLine) {
  const TextStyle body = style_of(regular(), 10);
  const TextStyle label_style = style_of(bold(), 9);
  // A label so wide the first line has negative width: the first word still follows it.
  LabelledParagraph wide{std::string(200, 'W'), "first second third", label_style, body, Rgb{}};
  EXPECT_EQ(wrap_after_label(wide), (std::vector<std::string>{"first", "second third"}));

  const double lead = measure_text(bold(), "Note.") * 10 / 1000;
  const double space = w("space") * 10 / 1000;
  // Words that just fill the note's first line after the lead.
  std::string text = "x";
  while (points(text + " x") <= CONTENT_WIDTH - 6.8 - lead - space) text += " x";
  NoteBox note{"Note.", text + " y", style_of(bold(), 10), body, Rgb{}, Rgb{}};
  EXPECT_EQ(wrap_note(note), (std::vector<std::string>{text, "y"}));
  // Two lines of 12 points, 1.2 times the size of 10, plus the 6.8 that a note adds to its height.
  // The same 6.8 is taken off the line width above.
  EXPECT_DOUBLE_EQ(block_height(note), 2 * 12.0 + 6.8);
  // A block that is not a note gives no lines at all, unlike an empty paragraph, which gives one
  // empty line.
  EXPECT_TRUE(wrap_note(Space{3}).empty());
}

TEST(Wrap, BlockHeights) {
  const TextStyle body = style_of(regular(), 10);
  const TextStyle caption = style_of(regular(), 9);
  struct Case {
    std::string what;
    GuideBlock block;
    double height;
  };
  // Images keep their proportions: 400 by 200 at half the content width is a quarter of that width
  // high. In a row the tallest image counts, so the square one decides and the 100 by 50 one does
  // not. Captions of size 9 add a 10.8 line. The figure's box runs from 0 to 200 across and from
  // -10 to 90 up, so it is 100 high and scales to half the content width.
  const Case cases[] = {
      {"space", Space{7.5}, 7.5},
      {"empty paragraph is one line", Paragraph{"", body, false}, 12},
      {"one-line note", NoteBox{"Note.", "short", body, body, Rgb{}, Rgb{}}, 12 + 6.8},
      {"scaled image", ScaledImage{0, 400, 200, 0.5}, 0.5 * CONTENT_WIDTH * 0.5},
      {"fixed-height image within width", FixedHeightImage{0, 100, 100, 200}, 200},
      {"fixed-height image too wide comes out lower", FixedHeightImage{0, 1000, 100, 100}, CONTENT_WIDTH / 10},
      {"one-item image row", ImageRow{{{"caption", 0, 200, 100}}, caption, 40}, 3 + 299.16850393700787 * 0.5 + 10.8},
      {"two-item image row", ImageRow{{{"a", 0, 100, 100}, {"b", 1, 100, 50}}, caption, 10},
       3 + (CONTENT_WIDTH / 2 - 10) + 10.8},
      {"empty image row", ImageRow{{}, caption, 10}, 0},
      {"table row without rules", TableRow{{"a"}, {10}, {false}, body, 0, 0}, 12},
      {"header row", TableRow{{"a"}, {10}, {false}, body, 0.8, 0.5}, 17.3},
      {"figure", Figure{{}, body, 0, 200, -10, 90}, 100 * CONTENT_WIDTH / 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(block_height(c.block), c.height, 1e-9);
  }
}

TEST(Wrap, TableRowsShareColumnWidths) {
  const TextStyle header = style_of(bold(), 10);
  const TextStyle body = style_of(regular(), 9);
  const auto rows = table_rows({{"Panel", "Width"}, {"left panel that is long"}, {"b", "600 mm"}}, header, body);
  ASSERT_EQ(rows.size(), 3u);
  const auto& first = std::get<TableRow>(rows[0]);
  const auto& second = std::get<TableRow>(rows[1]);
  const auto& last = std::get<TableRow>(rows[2]);
  // A column is as wide as its widest cell, each measured in its own row's style: the heading in
  // bold 10, the body cells in regular 9.
  const double col0 = std::max(measure_text(bold(), "Panel") * 10 / 1000, measure_text(regular(), "left panel that is long") * 9 / 1000);
  const double col1 = std::max(measure_text(bold(), "Width") * 10 / 1000, measure_text(regular(), "600 mm") * 9 / 1000);
  // The doubles are compared exactly, so the sums above must round as the tested code does;
  // multiplying by the size before dividing by 1000 matters.
  EXPECT_EQ(first.column_widths, (std::vector<double>{col0, col1}));
  EXPECT_EQ(second.column_widths, first.column_widths);
  EXPECT_EQ(second.cells.size(), 1u);  // a short row keeps its own cells
  EXPECT_EQ(first.right_aligned, (std::vector<bool>{false, true}));
  EXPECT_EQ(std::make_pair(first.rule_above, first.rule_below), std::make_pair(0.8, 0.5));
  EXPECT_EQ(std::make_pair(second.rule_above, second.rule_below), std::make_pair(0.0, 0.0));
  // The closing rule belongs to the last body row. A table with a header alone has no such row and
  // keeps the header's 0.5 below.
  EXPECT_EQ(std::make_pair(last.rule_above, last.rule_below), std::make_pair(0.0, 0.8));
  // Compares addresses: a row points at the font it was given and does not own it, so the font
  // must outlive the row.
  EXPECT_EQ(first.style.font, &bold());
  EXPECT_EQ(last.style.font, &regular());

  const auto header_only = table_rows({{"Item", "Count"}}, header, body);
  ASSERT_EQ(header_only.size(), 1u);
  EXPECT_EQ(std::get<TableRow>(header_only[0]).rule_below, 0.5);
  EXPECT_TRUE(table_rows({}, header, body).empty());
}

}  // namespace
}  // namespace kolvo::guide
