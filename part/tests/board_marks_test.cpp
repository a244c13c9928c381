/*
 * Checks piece labels, the datum test marks and text turned into stroke marks. The datum marks are
 * held against a fixed table, while the text tests work out their expected values from the line
 * font itself, so new glyph shapes need no new numbers here. Each test builds its own lists and
 * depends on no other.
 */
#include "part/board_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mark_base/line_font.h"

namespace kolvo::part {
namespace board_marks_test {

TEST(PieceLabel, OneCopyIsThePartNumberAloneSeveralAddTheCopy) {
  EXPECT_EQ(piece_label(0, 0, 1), "1");
  EXPECT_EQ(piece_label(0, 1, 2), "1-2");
  // Both indices count from 0 and both printed numbers from 1.
  EXPECT_EQ(piece_label(2, 1, 3), "3-2");
  // A copy count of 0 is labelled like a single copy, without a suffix.
  EXPECT_EQ(piece_label(4, 0, 0), "5");
}

TEST(DatumTestMarks, FiveMarksInOrderWithTheirKindsLayersAndClasses) {
  const std::vector<document::BoardMark> marks = datum_test_marks();
  struct Expected {
    const char* id;
    std::uint8_t kind;
    const char* layer;
    const char* classes;
  };
  const Expected expected[] = {
      {"datum-bl", 1, "datum", "datum"},
      {"datum-align-0", 0, "engrave", "engrave score"},
      {"datum-align-1", 0, "engrave", "engrave score"},
      {"datum-align-bit-0", 1, "engrave", "engrave score"},
      {"datum-align-bit-1", 1, "engrave", "engrave score"},
  };
  // Stops the test on a wrong count, since the loop indexes both lists together.
  ASSERT_EQ(marks.size(), std::size(expected));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(marks[i].id, expected[i].id);
    EXPECT_EQ(marks[i].kind, expected[i].kind);
    EXPECT_EQ(marks[i].layer, expected[i].layer);
    EXPECT_EQ(marks[i].classes, expected[i].classes);
    EXPECT_EQ(marks[i].path.vertices.size(), marks[i].path.arcs.size());
  }
  // The square is closed back to its corner; the diagonals cross it.
  const auto& square = marks[0].path.vertices;
  ASSERT_EQ(square.size(), 5u);
  EXPECT_EQ(square.front(), square.back());
  EXPECT_EQ(square[2], (geometry::Point{10, 10}));
  EXPECT_EQ(marks[1].path.vertices, (std::vector<geometry::Point>{{0, 0}, {10, 10}}));
  EXPECT_EQ(marks[2].path.vertices, (std::vector<geometry::Point>{{0, 10}, {10, 0}}));
  // The circles keep their arcs, centred on the square, smaller first.
  const double radii[] = {3.175 / 2, 6.35 / 2};
  // Mark 3 has radius 1.5875 and mark 4 has radius 3.175.
  for (int c = 0; c < 2; ++c) {
    const geometry::Path& ring = marks[3 + c].path;
    ASSERT_EQ(ring.vertices.size(), 5u);
    EXPECT_EQ(ring.vertices.front(), ring.vertices.back());
    // Five vertices make four arcs; the closing vertex starts no edge, so its entry is left out.
    for (std::size_t i = 0; i + 1 < ring.vertices.size(); ++i) {
      EXPECT_TRUE(ring.arcs[i].is_arc());
      EXPECT_EQ(ring.arcs[i].centre, (geometry::Point{5, 5}));
      EXPECT_NEAR(std::hypot(ring.vertices[i].x - 5, ring.vertices[i].y - 5), radii[c], 1e-12);
    }
  }
}

TEST(ItemTextMarks, StrokesBecomeNumberedOpenMarksAndXMovesOnByTheWidth) {
  // The mark already in the list shows that the call appends and leaves earlier entries alone.
  std::vector<document::BoardMark> marks = {document::BoardMark::create({}, 1, "keep", "datum", "datum")};
  const double end = item_text_marks(marks, "AB", "item-3", 20.0);
  const std::vector<geometry::Path> strokes = mark_base::stroke_text_paths(mark_base::line_font(), "AB", 20.0, 8.0, 6.0);
  ASSERT_FALSE(strokes.empty());
  ASSERT_EQ(marks.size(), strokes.size() + 1);
  EXPECT_EQ(marks[0].id, "keep");
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const document::BoardMark& m = marks[i + 1];
    // The number counts the strokes of this call, not list positions: the mark at index 1 is
    // item-3-0.
    EXPECT_EQ(m.id, "item-3-" + std::to_string(i));
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.layer, "engrave");
    EXPECT_EQ(m.classes, "engrave score");
    EXPECT_EQ(m.path, strokes[i]);
    for (const geometry::Point& p : m.path.vertices) {
      EXPECT_GE(p.x, 20.0);
      EXPECT_LE(p.y, 8.0 + 1e-9);
    }
  }
  // The returned x is where a following text can start.
  EXPECT_DOUBLE_EQ(end, 20.0 + stroke_text_width("AB"));
  EXPECT_GT(end, 20.0);

  std::vector<document::BoardMark> none;
  // Empty text gives back x exactly and adds no mark.
  EXPECT_EQ(item_text_marks(none, "", "item-4", 12.5), 12.5);
  EXPECT_TRUE(none.empty());
}

TEST(StrokeTextWidth, SumsGlyphAdvancesPerUtf16UnitAtSixMillimetres) {
  const mark_base::LineFont& font = mark_base::line_font();
  // Millimetres per font unit: a cap height of 12 units would give 0.5.
  const double scale = 6.0 / font.cap_height;
  // at() throws for a code outside the font, so a wrong character fails the test instead of
  // reading past the glyphs.
  const auto advance = [&](std::uint32_t code) { return font.glyphs.at(code - font.first_code).advance(); };
  const double first = font.glyphs.front().advance();
  EXPECT_EQ(stroke_text_width(""), 0.0);
  EXPECT_DOUBLE_EQ(stroke_text_width("A"), advance('A') * scale);
  EXPECT_DOUBLE_EQ(stroke_text_width("AB1"), (advance('A') + advance('B') + advance('1')) * scale);
  // Outside the font's range each unit measures as the first glyph: "é" is one
  // unit, U+1F600 two (its surrogates), an invalid byte one U+FFFD, and a
  // truncated sequence at the end one more, never read past.
  struct Case {
    const char* text;
    double units_of_first;
  };
  const Case cases[] = {{"\xC3\xA9", 1}, {"\xF0\x9F\x98\x80", 2}, {"\xFF", 1}, {"\xE2\x82", 1}, {"\xC3\xA9\xFF", 2}};
  // The sum is one past the font's last code. If the font ever covers é, this stops the test, as
  // the first case would no longer measure the fallback glyph.
  ASSERT_LE(font.first_code + font.glyphs.size(), 0xE9u);  // é lies outside the range
  // With a zero advance every case would expect 0, and a wrong unit count would go unnoticed.
  ASSERT_GT(first, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(stroke_text_width(c.text), c.units_of_first * first * scale);
  }
  // An invalid byte adds its own width and leaves that of the letter before it intact.
  EXPECT_DOUBLE_EQ(stroke_text_width("A\xFF"), (advance('A') + first) * scale);
}

}  // namespace
}  // namespace kolvo::part
