// Placing blocks on pages: the page flow, page numbers and the operators each
// block writes, read back from the content streams.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "guide/pdf/content.h"
#include "guide/pdf/tests/guide_fonts.h"
#include "guide/pdf/win_ansi.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {
namespace content_test {

using testing::bold;
using testing::regular;
using testing::style_of;

// The operand lists of every use of `op` in a stream, one operation a line.
std::vector<std::vector<std::string>> operands(const std::string& content, const std::string& op) {
  // Every line is cut at white space and only its last word is compared with op, so "10 20 Td"
  // gives {"10", "20"} for "Td". A shown string with a space in it would come back as two
  // operands, which is why the tests that compare Tj operands draw text without spaces.
  std::vector<std::vector<std::string>> found;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> parts;
    std::string word;
    while (words >> word) parts.push_back(word);
    if (!parts.empty() && parts.back() == op) {
      parts.pop_back();
      found.push_back(parts);
    }
  }
  return found;
}

// std::stod throws when the text does not start with a number, so a wrong operand index ends the
// test with an exception instead of passing as zero.
double num(const std::string& text) { return std::stod(text); }

// Opens a real page first, so that current holds a page the tests can read, and then moves the
// cursor. Clearing fresh makes the page count as already written on; otherwise a Space placed next
// would be dropped.
GuidePageBuilder builder_at(double cursor) {
  GuidePageBuilder builder(style_of(regular(), 10.95));
  EXPECT_TRUE(start_new_page(builder));
  builder.cursor_y = cursor;
  builder.fresh = false;
  return builder;
}

TEST(PageContent, ParagraphBaselinesAndCentring) {
  GuidePageBuilder builder = builder_at(700);
  const TextStyle body = style_of(regular(), 10);
  // The text grows a word at a time until it wraps to three lines, so the test does not depend on
  // the exact widths of the face.
  std::string text = "word";
  while (wrap_paragraph(regular(), 10, text, CONTENT_WIDTH, CONTENT_WIDTH).size() < 3) text += " word";
  ASSERT_TRUE(place_block(builder, Paragraph{text, body, false}));
  // Three lines of 10 pt text take 12 pt each: 700 - 36 = 664.
  EXPECT_DOUBLE_EQ(builder.cursor_y, 664);
  const auto td = operands(builder.current->content, "Td");
  ASSERT_EQ(td.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(num(td[i][0]), MARGIN, 1e-4);
    // The first baseline lies one font size below the top of the block, the next ones a line
    // height apart: 690, 678 and 666. These are whole numbers that print exactly, so no tolerance
    // is needed.
    EXPECT_EQ(num(td[i][1]), 690.0 - 12.0 * static_cast<double>(i));
  }

  // A centred line 100 pt wide starts at x = 256.
  std::string line = "i";
  while (measure_text(regular(), line + "i") * 10 / 1000 <= 100) line += "i";
  // The line measures at most 100 pt at size 10, and the size is scaled up to make it exactly 100.
  // A line of 98 pt would get size 10 * 100 / 98, about 10.2. The middle of the text area is at
  // 306, so half the width to the left of it gives 256.
  TextStyle scaled = body;
  scaled.size = 10 * 100 / (measure_text(regular(), line) * 10 / 1000);
  GuidePageBuilder centred = builder_at(700);
  ASSERT_TRUE(place_block(centred, Paragraph{line, scaled, true}));
  EXPECT_NEAR(num(operands(centred.current->content, "Td")[0][0]), 256.0, 1e-4);
}

TEST(PageContent, TextRunOperatorsAndStrings) {
  GuidePdfPage page;
  TextStyle style = style_of(bold(), 12);
  style.colour = kAccent;
  // Text in plain ASCII is written as a literal string, with brackets and backslashes escaped. The
  // second run has a character above ASCII, so the whole run turns to hex: "2" is 32 and the three
  // quarters sign is BE in WinAnsi.
  ASSERT_TRUE(draw_text_run(page, style, 10, 20, "a(b)\\c"));
  ASSERT_TRUE(draw_text_run(page, style, 10, 20, "2\u00be"));
  EXPECT_EQ(page.content,
            "0.5882353 0.3137255 0.11764706 rg\nBT\n/F1 12 Tf\n10 20 Td\n(a\\(b\\)\\\\c) Tj\nET\n"
            "0.5882353 0.3137255 0.11764706 rg\nBT\n/F1 12 Tf\n10 20 Td\n<32BE> Tj\nET\n");
  // Both runs use the bold face, F1, so the set holds one number however often the font is drawn.
  EXPECT_EQ(page.fonts_used, (std::set<std::uint64_t>{1}));

  // A letter the Charter face lacks goes out in its fallback, F3 beside the
  // bold face, as a glyph number; the Latin around it stays in Charter.
  GuidePdfPage mixed;
  ASSERT_TRUE(draw_text_run(mixed, style_of(bold(), 12), 10, 20, "caf\u00e9 \u0416"));
  const std::uint16_t zhe = static_cast<std::uint16_t>(bold().fallback->glyph_of(U'\u0416'));
  char zhe_hex[8];
  // A fallback glyph is written as exactly four hex digits, padded with zeros; the buffer has room
  // for those and the closing null.
  std::snprintf(zhe_hex, sizeof zhe_hex, "%04X", zhe);
  EXPECT_EQ(mixed.content, "0 0 0 rg\nBT\n/F1 12 Tf\n10 20 Td\n<636166E920> Tj\n/F3 12 Tf\n[ <" + std::string(zhe_hex) +
                               "> ] TJ\nET\n");
  EXPECT_EQ(mixed.fonts_used, (std::set<std::uint64_t>{1, 3}));
  // Beside the glyph number the page keeps the text it stands for, since a glyph number alone does
  // not tell which letter was shown.
  EXPECT_EQ(mixed.fallback_glyphs.at(3), (std::map<std::uint16_t, std::string>{{zhe, "\u0416"}}));
}

TEST(PageContent, NumbersAreFixedPoint) {
  // The flag is passed by reference and reports trouble beside the returned text: it stays true
  // through the four finite numbers, and a NaN clears it while the text becomes "0". PDF has no
  // exponent form, so very large and very small values must be spelled out in full.
  bool finite = true;
  EXPECT_EQ(pdf_number(1e21f, finite), "1000000020040877342720");  // the float's exact digits
  EXPECT_EQ(pdf_number(1e-7f, finite), "0.0000001");
  EXPECT_EQ(pdf_number(-0.0f, finite), "0");
  EXPECT_EQ(pdf_number(12.5f, finite), "12.5");
  EXPECT_TRUE(finite);
  EXPECT_EQ(pdf_number(NAN, finite), "0");
  EXPECT_FALSE(finite);
  EXPECT_EQ(pdf_number(INFINITY, finite), "0");
  EXPECT_FALSE(finite);
}

TEST(PageContent, PageFlow) {
  const TextStyle body = style_of(regular(), 10);
  {
    SCOPED_TRACE("a space first on a page is dropped");
    // With no page open, a space does not even open one, so current stays empty. On a page that is
    // open but fresh, it leaves the cursor at the top.
    GuidePageBuilder builder(body);
    ASSERT_TRUE(place_block(builder, Space{50}));
    EXPECT_FALSE(builder.current);
    ASSERT_TRUE(start_new_page(builder));
    ASSERT_TRUE(place_block(builder, Space{50}));
    EXPECT_EQ(builder.cursor_y, PAGE_TOP);
  }
  {
    SCOPED_TRACE("a block exactly as tall as the room left stays; taller breaks");
    GuidePageBuilder builder = builder_at(100);
    // The space takes the cursor from 100 to exactly MARGIN, which still fits. page_count stays 0
    // because it counts the pages already closed, not the one being filled.
    ASSERT_TRUE(place_block(builder, Space{100 - MARGIN}));
    EXPECT_EQ(builder.page_count, 0u);
    GuidePageBuilder taller = builder_at(100);
    ASSERT_TRUE(place_block(taller, Paragraph{"x", body, false}));
    // The one-line paragraph took 12 pt, so 88 - MARGIN is left. The extra 1e-9 is far below
    // anything visible but is enough to break the page, so the comparison has no slack of that
    // size.
    ASSERT_TRUE(place_block(taller, Space{100 - MARGIN - 12 + 1e-9}));
    EXPECT_EQ(taller.page_count, 1u);  // the space started a page and was dropped
    EXPECT_EQ(taller.cursor_y, PAGE_TOP);
    EXPECT_TRUE(taller.fresh);
  }
  {
    SCOPED_TRACE("a block taller than a page stands on a fresh page and runs over");
    GuidePageBuilder builder(body);
    // At full width the picture is ten times as tall as the text area is wide, about 4986 pt. No
    // page could hold it, so moving to another page would not help; it is placed on the first page
    // and the cursor ends below zero.
    ASSERT_TRUE(place_block(builder, ScaledImage{0, 100, 1000, 1.0}));
    EXPECT_EQ(builder.page_count, 0u);
    EXPECT_LT(builder.cursor_y, 0);
  }
  {
    SCOPED_TRACE("a failed block leaves the cursor");
    GuidePageBuilder builder = builder_at(500);
    // The NaN font size makes the paragraph fail. Cursor and fresh flag must both be as before, so
    // that a caller sees the same page position after an error.
    ASSERT_FALSE(place_block(builder, Paragraph{"x", TextStyle{body.font, NAN, Rgb{}}, false}));
    EXPECT_EQ(builder.cursor_y, 500);
    EXPECT_FALSE(builder.fresh);
  }
  {
    SCOPED_TRACE("no page opened gives no pages");
    GuidePageBuilder builder(body);
    // Finishing takes the builder over by move. A builder without pages is a success with an empty
    // list, not an error.
    auto pages = finish_guide_pages(std::move(builder));
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->empty());
  }
}

TEST(PageContent, PageNumbersCountThePagesAfterTheFirst) {
  // The style given to the builder is the one the page numbers are set in, so the widths below are
  // worked out at 10.95 pt.
  const TextStyle number_style = style_of(regular(), 10.95);
  GuidePageBuilder builder(number_style);
  ASSERT_TRUE(place_block(builder, Paragraph{"one", number_style, false}));
  ASSERT_TRUE(start_new_page(builder));
  ASSERT_TRUE(place_block(builder, Paragraph{"two", number_style, false}));
  ASSERT_TRUE(start_new_page(builder));
  ASSERT_TRUE(place_block(builder, Paragraph{"three", number_style, false}));
  auto pages = finish_guide_pages(std::move(builder));
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  // The first page has just its own paragraph and no number. The second page therefore prints 1
  // and the third prints 2, matching the index p.
  EXPECT_EQ(operands((*pages)[0].content, "Tj").size(), 1u);
  for (std::size_t p = 1; p < 3; ++p) {
    const auto tj = operands((*pages)[p].content, "Tj");
    const auto td = operands((*pages)[p].content, "Td");
    ASSERT_EQ(tj.size(), 2u);
    // The number is written after the body text of its page, hence the second Tj and Td.
    EXPECT_EQ(tj[1][0], "(" + std::to_string(p) + ")");
    const double width = measure_text(regular(), std::to_string(p)) * 10.95 / 1000;
    EXPECT_NEAR(num(td[1][0]), MARGIN + (CONTENT_WIDTH - width) / 2, 1e-4);
    EXPECT_NEAR(num(td[1][1]), PAGE_NUMBER_BASELINE, 1e-5);
  }
}

TEST(PageContent, ImagesTablesAndFigures) {
  const TextStyle body = style_of(regular(), 10);
  {
    SCOPED_TRACE("a scaled image is centred with its top at the cursor");
    GuidePageBuilder builder = builder_at(700);
    ASSERT_TRUE(place_block(builder, ScaledImage{3, 400, 200, 0.5}));
    const auto cm = operands(builder.current->content, "cm");
    ASSERT_EQ(cm.size(), 1u);
    // CONTENT_WIDTH is about 498.614 pt, so scale 0.5 gives a width of 249.307. The height follows
    // the pixel ratio: 249.307 * 200 / 400 = 124.654.
    EXPECT_NEAR(num(cm[0][0]), 249.307, 1e-3);
    EXPECT_NEAR(num(cm[0][3]), 124.654, 1e-3);
    EXPECT_NEAR(num(cm[0][4]), MARGIN + (CONTENT_WIDTH - 249.30708661417322) / 2, 1e-4);
    // PDF places an image by its lower left corner and y grows upwards, so the height is taken off
    // the cursor: 700 - 124.654 = 575.346.
    EXPECT_NEAR(num(cm[0][5]), 700 - 124.65354330708661, 1e-4);
    EXPECT_EQ(operands(builder.current->content, "Do")[0][0], "/Im3");
    // At 200 pt high this 1000 x 10 picture would be 20000 pt wide. It is held to CONTENT_WIDTH
    // instead, and its height shrinks with it to a hundredth of that, about 4.99 pt. Drawing image
    // 3 twice still leaves one entry in images_used.
    ASSERT_TRUE(place_block(builder, FixedHeightImage{3, 1000, 10, 200}));
    EXPECT_EQ(builder.current->images_used, (std::set<std::uint64_t>{3}));
    EXPECT_NEAR(builder.cursor_y, 700 - 124.65354330708661 - CONTENT_WIDTH / 100, 1e-9);
  }
  {
    SCOPED_TRACE("a one-item image row uses a centred 299.1685 pt cell");
    GuidePageBuilder builder = builder_at(700);
    ASSERT_TRUE(place_block(builder, ImageRow{{{"cap", 0, 100, 100}}, body, 50}));
    const auto cm = operands(builder.current->content, "cm");
    // The cell of a single picture is 0.6 of the text width: 0.6 * 498.614 = 299.1685.
    EXPECT_NEAR(num(cm[0][0]), 299.1685, 1e-3);
    EXPECT_NEAR(num(cm[0][4]), MARGIN + (CONTENT_WIDTH - 299.16850393700787) / 2, 1e-4);
  }
  {
    SCOPED_TRACE("a table row with a rule above and a short cell list");
    GuidePageBuilder builder = builder_at(700);
    // There are two columns but just one cell text. The missing cell draws nothing, yet its column
    // still counts in the width: 40 + 60 plus 6 pt on both sides of each column makes 124.
    TableRow row{{"a"}, {40, 60}, {false, true}, body, 0.8, 0};
    ASSERT_TRUE(place_block(builder, row));
    const auto td = operands(builder.current->content, "Td");
    ASSERT_EQ(td.size(), 1u);
    // The text starts below the 0.8 pt rule and 2 pt of space, and its baseline is one font size
    // lower: 700 - 2.8 - 10 = 687.2.
    EXPECT_NEAR(num(td[0][1]), 700 - 2.8 - 10, 1e-4);
    const double x0 = MARGIN + (CONTENT_WIDTH - 124) / 2;
    EXPECT_NEAR(num(td[0][0]), x0 + 6, 1e-4);
    const auto m = operands(builder.current->content, "m");
    const auto l = operands(builder.current->content, "l");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(num(m[0][0]), x0, 1e-4);
    EXPECT_NEAR(num(l[0][0]), x0 + 124, 1e-4);
    // A stroke is centred on its path, so a 0.8 pt rule whose top edge is at 700 runs along 699.6.
    EXPECT_NEAR(num(m[0][1]), 699.6, 1e-4);
    EXPECT_EQ(operands(builder.current->content, "w")[0][0], "0.8");
  }
  {
    SCOPED_TRACE("figure marks, an empty label still drawn");
    GuidePageBuilder builder = builder_at(700);
    // The corners of the filled box are given in reverse, from 10,10 to 0,0, and must still give a
    // rectangle with its lower left corner first and a positive width. The 10 by 10 range fills
    // the text width, so the figure is a square of CONTENT_WIDTH.
    Figure figure{{FilledBox{Rgb{1, 0, 0}, 10, 10, 0, 0}, OutlineBox{0, 0, 10, 10}, Cross{2, 5, 5}, Label{5, 5, ""}},
                  body, 0, 10, 0, 10};
    ASSERT_TRUE(place_block(builder, figure));
    const auto re = operands(builder.current->content, "re");
    ASSERT_EQ(re.size(), 1u);
    EXPECT_NEAR(num(re[0][0]), MARGIN, 1e-4);
    EXPECT_NEAR(num(re[0][1]), 700 - CONTENT_WIDTH, 1e-3);
    EXPECT_NEAR(num(re[0][2]), CONTENT_WIDTH, 1e-3);
    // The outline box does not use re: its four sides and the two arms of the cross are separate
    // lines, each with its own m.
    EXPECT_EQ(operands(builder.current->content, "m").size(), 6u);
    EXPECT_EQ(operands(builder.current->content, "Tj")[0][0], "()");
    EXPECT_NEAR(builder.cursor_y, 700 - CONTENT_WIDTH, 1e-9);
    GuidePageBuilder empty = builder_at(700);
    // A figure without marks writes nothing but keeps its room: a range of 10 by 5 is half as high
    // as it is wide.
    ASSERT_TRUE(place_block(empty, Figure{{}, body, 0, 10, 0, 5}));
    EXPECT_EQ(empty.current->content, "");
    EXPECT_NEAR(empty.cursor_y, 700 - CONTENT_WIDTH / 2, 1e-9);
  }
}

TEST(PageContent, NumbersThatAreNotFiniteFailTheBlock) {
  const TextStyle body = style_of(regular(), 10);
  // One block that must be refused: what names it in a failure trace, and name is the word for its
  // kind that the error message must contain.
  struct Case {
    std::string what;
    GuideBlock block;
    std::string name;
  };
  const Case cases[] = {
      {"a figure of no width", Figure{{Cross{2, 0, 0}}, body, 5, 5, 0, 10}, "figure"},
      {"a figure of no width or height", Figure{{Label{0, 0, "x"}}, body, 5, 5, 0, 0}, "figure"},
      {"an image of no pixels", ScaledImage{0, 0, 0, 1}, "scaled image"},
      {"a row image of no pixels", ImageRow{{{"", 0, 0, 10}}, body, 0}, "image row"},
      {"an infinite space", Space{INFINITY}, "space"},
      {"a table row at a NaN width", TableRow{{"a"}, {NAN}, {true}, body, 0, 0}, "table row"},
  };
  // The infinite space shows that the check must come before the page break: a space too tall for
  // the page is otherwise dropped and would count as placed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuidePageBuilder builder = builder_at(700);
    auto placed = place_block(builder, c.block);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message, "the guide's " + c.name +
                                          " block works out a size or position that is not a finite number, so "
                                          "its page cannot be written");
    // Operators written before the failure may remain on the page, but no bad number may be among
    // them. The search for the letter e is for exponents; it would also hit the re operator, so a
    // case that draws a filled box or shows text with that letter cannot be added as it stands.
    EXPECT_EQ(builder.current->content.find("nan"), std::string::npos);
    EXPECT_EQ(builder.current->content.find("inf"), std::string::npos);
    EXPECT_EQ(builder.current->content.find('e'), std::string::npos);
  }
}

}  // namespace
}  // namespace kolvo::guide
