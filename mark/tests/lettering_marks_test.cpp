/*
 * Draws text_line and ruled_lines marks on a 50 × 100 plate and compares the strokes, groups and
 * notes with figures worked out from the same line font. Each test hands a TOML node to
 * lettered(), which builds a new definition and scope and calls add_lettering_mark, so no state
 * passes from one call to the next. Lettering that does not fit is not an error: the call succeeds
 * and the part carries a sentence in text_notes. Errors are kept for missing or mistyped keys, and
 * several cases leave out later keys to pin the order in which keys are read.
 */
#include "mark/lettering_marks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mark_base/line_font.h"
#include "mark/tests/mark_test_support.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace lettering_marks_test {

using geometry::Point;
using mark_base::Settings;
using mark_base::line_font;
using mark_base::line_text_width;
using definition::EvalScope;
using part::PartGeometry;

// Values are expressions, so the inner quotes make TEXT a text while N is the number 7. LINES
// holds a list of texts instead of an expression; ruled_lines uses it when the settings have no
// LINES of their own.
definition::Definition tag_definition() {
  definition::Definition d = test::definition_with({{"W", "50"}, {"L", "100"}, {"TEXT", "'HELLO'"}, {"N", "7"}});
  definition::ParamDef lines;
  lines.text_list = std::vector<std::string>{"SKU", "Batch", "Date"};
  d.params.insert_or_assign("LINES", lines);
  return d;
}

// The node's keys are evaluated against tag_definition(), so 'W' gives 50 and 'L' gives 100, the
// same size as the plate. Settings stay empty unless a test needs to override LINES.
Result<PartGeometry> lettered(const std::string& node, const Settings& settings = {}) {
  const definition::Definition definition = tag_definition();
  EvalScope scope(definition, {}, definition::CutParams{});
  return add_lettering_mark(scope, test::plate(50, 100), test::mark_of(node), settings);
}

// Measures with the built-in line font, the one a mark without a font key is drawn in, so the
// expected widths follow the font's own glyphs.
double text_width(const char* text, double height) { return line_text_width(line_font(), text, height); }

// The number as TOML text that reads back to the same double.
std::string exact(double value) {
  // The longest %.17g result has a sign, 17 digits, a point and an exponent such as e+308: 24
  // characters and the terminator, well inside 40. Fewer digits could round a width down and make
  // a text that just fits count as too wide.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

TEST(TextLine, LeftOutWithoutAMessage) {
  // No text, a blank one, one that does not evaluate or is not a text: nothing
  // drawn, and the other keys are never read.
  for (const char* node : {"{ text_line = {} }", "{ text_line = { text = \"'  '\" } }",
                           "{ text_line = { text = 'missing_name' } }", "{ text_line = { text = 'N' } }",
                           "{ text_line = { text = ['TEXT'] } }"}) {
    // The whole part is compared with a bare plate, so a stray path or group would fail here too.
    // N fails as a number and ['TEXT'] as a list, although both evaluate.
    auto made = lettered(node);
    ASSERT_TRUE(made) << node << ": " << made.error().message;
    EXPECT_EQ(*made, test::plate(50, 100)) << node;
  }
}

TEST(TextLine, FitsToTheMaximumWidth) {
  // The limit is a share of the measured width, so the shrunk height is known beforehand: 0.75 of
  // the width gives 0.75 × 5 = 3.75 mm, and 0.1 gives 0.5 mm.
  const double w = text_width("HELLO", 5);
  const std::string keys = "text = 'TEXT', text_h = 5, at = [25, 50], max_width = " + exact(0.75 * w);
  // Too wide: left out without `fit` or with fit false (at is not even
  // read), and the part says so.
  for (const char* fit : {"", ", fit = false"}) {
    auto made = lettered("{ text_line = { text = 'TEXT', text_h = 5, max_width = 1" + std::string(fit) + " } }");
    ASSERT_TRUE(made) << fit << made.error().message;
    ASSERT_EQ(made->text_notes.size(), 1u);
    // The match stops before the measured width, which depends on the font; the limit of 1 is
    // printed with one decimal.
    EXPECT_NE(made->text_notes[0].find("'HELLO' is left off: it runs "), std::string::npos) << made->text_notes[0];
    EXPECT_NE(made->text_notes[0].find("and its line holds 1.0 mm"), std::string::npos) << made->text_notes[0];
    // The note is checked first and then removed, so that what remains can be compared with a
    // plate that has none.
    made->text_notes.clear();
    EXPECT_EQ(*made, test::plate(50, 100));
  }
  // Fitted below the height letters can be cut at: drawn, and said.
  auto tiny = lettered("{ text_line = { text = 'TEXT', text_h = 5, at = [25, 50], max_width = " + exact(0.1 * w) +
                       ", fit = true } }");
  ASSERT_TRUE(tiny) << tiny.error().message;
  EXPECT_FALSE(tiny->score_paths.empty());
  ASSERT_EQ(tiny->text_notes.size(), 1u);
  // 0.1 × 5 mm is 0.50 mm, below the 1.2 mm limit. Here fit = true keeps the text and adds a
  // warning, whereas a ruled_lines label that small is dropped.
  EXPECT_NE(tiny->text_notes[0].find("'HELLO' is engraved 0.50 mm tall to fit, under the 1.2 mm its letters can be cut at"),
            std::string::npos)
      << tiny->text_notes[0];
  auto fitted = lettered("{ text_line = { " + keys + ", fit = true } }");
  ASSERT_TRUE(fitted) << fitted.error().message;
  // Redrawn at 3.75 mm, as wide as max_width, centred on x = 25, cap line at 50.
  const definition::LineText expected("HELLO", 3.75, line_font());
  // The start is worked out from this width and not from 0.75 * w: the two agree to 1e-9 but may
  // differ in the last bits, and the paths below are compared exactly.
  const double drawn = expected.advance_width(1.0);
  EXPECT_NEAR(drawn, 0.75 * w, 1e-9);
  EXPECT_EQ(fitted->score_paths, expected.stroke_paths(25 - drawn / 2, 50, 1.0).paths);
  EXPECT_EQ(fitted->score_groups[0], "text");

  // Exactly as wide: drawn at its own height, `fit` not read.
  auto as_wide = lettered("{ text_line = { text = 'TEXT', text_h = 5, at = [25, 50], fit = 3, max_width = " +
                        exact(w) + " } }");
  // A fit of 3 would be refused if it were read, as fit = 1 is below, so success shows that a text
  // of exactly max_width counts as fitting.
  ASSERT_TRUE(as_wide) << as_wide.error().message;
  EXPECT_EQ(as_wide->score_paths, definition::LineText("HELLO", 5, line_font()).stroke_paths(25 - w / 2, 50, 1).paths);

  // The limit of 1 makes the text too wide, which is what causes fit to be read. The missing at
  // goes unreported because the bad fit ends the call first.
  auto bad_fit = lettered("{ text_line = { text = 'TEXT', text_h = 5, max_width = 1, fit = 1 } }");
  ASSERT_FALSE(bad_fit);
  EXPECT_EQ(bad_fit.error().message, "expected true or false, got 1");
}

TEST(TextLine, FontsAndFaults) {
  // A font that is a number and not a text is no error: the strokes equal those drawn without the
  // key.
  auto numbered = lettered("{ text_line = { text = 'TEXT', font = 3, text_h = 5, max_width = 100, at = [25, 50] } }");
  auto plain = lettered("{ text_line = { text = 'TEXT', text_h = 5, max_width = 100, at = [25, 50] } }");
  ASSERT_TRUE(numbered && plain);
  EXPECT_EQ(numbered->score_paths, plain->score_paths);
  // The font is an expression as well, so a literal name needs single quotes inside the TOML
  // string.
  auto serif = lettered(
      "{ text_line = { text = 'TEXT', font = \"'Hershey-Serif'\", text_h = 5, max_width = 100, at = [25, 50] } }");
  ASSERT_TRUE(serif) << serif.error().message;
  EXPECT_NE(serif->score_paths, plain->score_paths);

  struct Case {
    const char* node;
    const char* message;
  };
  // The unknown font is reported although max_width and at are missing too, so the font is looked
  // up before either is read. Messages are matched by their start, which lets them go on with
  // further detail.
  for (Case c : {
           Case{"{ text_line = { text = 'TEXT', max_width = 100, at = [25, 50] } }", "text_line has no text_h"},
           Case{"{ text_line = { text = 'TEXT', text_h = 5, font = \"'nope'\" } }", "unknown engraving font: nope"},
           Case{"{ text_line = { text = 'TEXT', text_h = 5, at = [25, 50] } }", "text_line has no max_width"},
           Case{"{ text_line = { text = 'TEXT', text_h = 5, max_width = 100 } }", "text_line has no at"},
       }) {
    auto made = lettered(c.node);
    ASSERT_FALSE(made) << c.node;
    EXPECT_THAT(made.error().message, testing::StartsWith(c.message)) << c.node;
  }
}

TEST(RuledLines, TagRows) {
  // The expressions give band = [45, 10] and across = [5, 50]. Three lines divide the band into
  // four steps of (45 - 10) / 4 = 8.75, so the rows fall at 36.25, 27.5 and 18.75, with none on
  // the band's edges. The right end of 45 is the width 50 less the inset 5.
  auto made = lettered("{ ruled_lines = { lines = 'LINES', band = ['L * 0.45', 'L * 0.1'], across = ['W * 0.1', 'W'] } }");
  ASSERT_TRUE(made) << made.error().message;
  // Three rows 8.75 apart, the first at 36.25; each rule 2.5 below its row,
  // from the label's end + 1 to 45.
  std::vector<std::vector<Point>> rules;
  for (std::size_t i = 0; i < made->score_paths.size(); ++i) {
    EXPECT_EQ(made->score_groups[i], "field");
    // The token separates the rules from the strokes of the labels; both kinds of path share the
    // group "field".
    if (made->score_tokens[i] == 0xFFFFFFFFu) rules.push_back(made->score_paths[i].vertices);
  }
  const double rows[] = {36.25, 27.5, 18.75};
  // The mark adds the colon to each entry, and it counts in the label's width and so in where the
  // rule starts.
  const char* labels[] = {"SKU:", "Batch:", "Date:"};
  ASSERT_EQ(rules.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const double x0 = 5 + text_width(labels[i], 2.5) + 1;
    EXPECT_NEAR(rules[i][0].x, x0, 1e-9) << i;
    EXPECT_NEAR(rules[i][0].y, rows[i] - 2.5, 1e-9) << i;
    EXPECT_NEAR(rules[i][1].x, 45, 1e-9) << i;
  }
}

TEST(RuledLines, SettingsAndFaults) {
  const std::string node = "{ ruled_lines = { lines = 'LINES', band = [45, 10], across = [5, 50] } }";
  // A blank setting replaces the definition's three lines and does not fall back to them, so
  // nothing is drawn.
  auto blank = lettered(node, Settings(Settings::Map{{"LINES", "   "}}));
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->score_paths.empty());

  // A blank entry is a plain line from the inset.
  auto gap = lettered(node, Settings(Settings::Map{{"LINES", "SKU, ,Date"}}));
  ASSERT_TRUE(gap) << gap.error().message;
  std::vector<std::vector<Point>> rules;
  for (std::size_t i = 0; i < gap->score_paths.size(); ++i) {
    if (gap->score_tokens[i] == 0xFFFFFFFFu) rules.push_back(gap->score_paths[i].vertices);
  }
  // The blank entry still takes a row, so the spacing stays 8.75 and the second rule lies at 27.5
  // - 2.5 = 25. With no label it starts at the inset 5 itself, without the gap of 1.
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[1], (std::vector<Point>{{5, 25.0}, {45, 25.0}}));

  // A label wider than its row is set smaller to stay on the part, and
  // engraved without a rule; where that is under the least height it is
  // left off and the part says so.
  const double label = text_width("A VERY LONG LABEL:", 2.5);
  // The right end leaves the label at most 0.8 of its natural width, so it is set at no more than
  // 0.8 × 2.5 = 2 mm.
  auto wide = lettered("{ ruled_lines = { lines = 'LINES', band = [45, 10], across = [5, " + exact(5 + label * 0.8) + "] } }",
                       Settings(Settings::Map{{"LINES", "A VERY LONG LABEL"}}));
  ASSERT_TRUE(wide);
  EXPECT_FALSE(wide->score_paths.empty());
  for (std::uint32_t token : wide->score_tokens) EXPECT_NE(token, 0xFFFFFFFFu);
  double right = 0.0;
  for (const auto& path : wide->score_paths)
    for (const Point& p : path.vertices) right = std::max(right, p.x);
  EXPECT_LE(right, 5 + label * 0.8 + 1e-6) << "the label stays on its line";
  EXPECT_TRUE(wide->text_notes.empty());
  // At 0.3 of the width the letters would be at most 0.3 × 2.5 = 0.75 mm tall, too small to cut.
  // The note quotes the entry without the added colon.
  auto narrow = lettered("{ ruled_lines = { lines = 'LINES', band = [45, 10], across = [5, " + exact(5 + label * 0.3) + "] } }",
                         Settings(Settings::Map{{"LINES", "A VERY LONG LABEL"}}));
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->score_paths.empty());
  ASSERT_EQ(narrow->text_notes.size(), 1u);
  EXPECT_NE(narrow->text_notes[0].find("'A VERY LONG LABEL' is left off: it runs "), std::string::npos)
      << narrow->text_notes[0];

  struct Case {
    const char* node;
    const char* message;
  };
  for (Case c : {
           Case{"{ ruled_lines = { lines = ['LINES'], band = [45, 10], across = [5, 50] } }", "ruled_lines has no lines"},
           Case{"{ ruled_lines = { lines = 3 } }", "ruled_lines has no lines"},
           Case{"{ ruled_lines = { lines = 'LINES', band = [45, 10, 3], across = [5, 50] } }",
                "ruled_lines band is two numbers"},
           Case{"{ ruled_lines = { lines = 'LINES', band = [45, 10] } }", "ruled_lines has no across"},
           Case{"{ ruled_lines = { lines = 'LINES', band = 4, across = [5, 50] } }", "expected a list of numbers, got 4"},
       }) {
    // The blank LINES would draw nothing, yet the faults are still reported: band and across are
    // checked even when there is no line to rule. A list or a number in place of the name under
    // lines counts as having no lines.
    auto made = lettered(c.node, Settings(Settings::Map{{"LINES", "  "}}));
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }
}

TEST(LetteringMark, SignsGoToTheSignMarks) {
  // Each kind reads its own keys, the plate's size first.
  for (const char* kind : {"safety_sign", "warning_sign", "award_face"}) {
    // An empty table is an error for these kinds, unlike text_line, which is then simply left out.
    // The message carries the kind's own name, so each one must reach its reader under that name.
    auto sign = lettered("{ " + std::string(kind) + " = {} }");
    ASSERT_FALSE(sign) << kind;
    EXPECT_EQ(sign.error().message, std::string(kind) + " has no size");
  }
}

}  // namespace
}  // namespace kolvo::mark
