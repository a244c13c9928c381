#include "definition/expr/line_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kolvo::definition {
namespace line_text_test {

// A font of 32 units with the first code 32: glyphs for the space (advance 10),
// '!' (advance 12) and so on up to '8' (advance 20), nothing beyond.
mark_base::LineFont small_font() {
  mark_base::LineFont font;
  font.name = "test";
  font.cap_height = 32;
  font.first_code = 32;
  for (char c = ' '; c <= '8'; ++c) {
    mark_base::GlyphStrokes strokes;
    if (c != ' ') strokes = {{{0, 0}, {0, 32}}};
    font.glyphs.emplace_back(std::move(strokes), c == ' ' ? 10 : c == '8' ? 20 : 12);
  }
  return font;
}

TEST(LineText, WidthTable) {
  const mark_base::LineFont font = small_font();
  struct Case {
    const char* text;
    double height;
    double scale;
    double width;
  };
  const Case cases[] = {
      {"88", 10, 1, 12.5},
      {"88", 10, 2, 25},
      {"", 10, 1, 0},
      {"\x1f", 32, 1, 10},            // below the first code: the first glyph
      {"9", 32, 1, 10},               // beyond the last glyph: the first glyph
      {"\u00e9", 32, 1, 10},          // one UTF-16 unit
      {"\U0001F600", 32, 1, 20},      // two UTF-16 units, each the first glyph
      {"8\U0001F6008", 32, 1, 60},
  };
  for (const Case& c : cases) {
    LineText t(c.text, c.height, font);
    auto w = t.width(c.scale);
    ASSERT_TRUE(w.has_value());
    EXPECT_DOUBLE_EQ(*w, c.width) << c.text;
    EXPECT_EQ(t.advance_width(c.scale), *w);
  }
  mark_base::LineFont empty;
  EXPECT_EQ(*LineText("abc", 10, empty).width(1), 0.0);
}

TEST(LineText, HeightAndCopiedText) {
  std::string source = "AB";
  auto shape = LineText::make(source, 8, mark_base::line_font());
  source = "changed";
  EXPECT_EQ(shape->scaled_height(0.5), 4);
  EXPECT_EQ(static_cast<const LineText&>(*shape).text(), "AB");
  // The default font: A (630) + B, at cap height 662 for height 6.62 mm.
  EXPECT_NEAR(*LineText("A", 6.62, mark_base::line_font()).width(1), 6.3, 1e-12);
}

TEST(LineText, StrokePathsAreStrokeTextAtTheScaledHeight) {
  LineText t("A B", 4, mark_base::line_font());
  mark_base::ArtRecord art = t.stroke_paths(1, 2, 1.5);
  EXPECT_EQ(art, mark_base::flatten_glyph_paths(mark_base::stroke_text(mark_base::line_font(), "A B", 1, 2, 6)));
  ASSERT_FALSE(art.path_tokens.empty());
  EXPECT_EQ(art.path_tokens.back(), 1);
}

TEST(TextShapeError, TextOfEachKind) {
  EXPECT_EQ(TextShapeError::with_message("too wide").text(), "too wide");
  EXPECT_EQ(TextShapeError::cancelled().text(), "placement cancelled: its token was cancelled");
}

}  // namespace
}  // namespace kolvo::definition
