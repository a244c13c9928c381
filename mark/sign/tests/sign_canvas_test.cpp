#include "mark/sign/sign_canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mark/part_art.h"
#include "mark/sign/bold_font.h"
#include "mark/sign/tests/sign_test_support.h"
#include "tests/support/whole_file.h"

namespace kolvo::mark {
namespace sign_canvas_test {

SignCanvas canvas() {
  auto made = SignCanvas::create();
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
  return made ? std::move(made).value() : SignCanvas{};
}

TEST(BoldFont, IsTheDebianFileCompiledIn) {
  EXPECT_EQ(bold_font_bytes().size(), 708920u);
  const std::optional<std::string> installed =
      test_support::read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (!installed) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  EXPECT_TRUE(*installed == bold_font_bytes());
  // 19 tables, TrueType outlines.
  EXPECT_EQ(bold_font_bytes().substr(0, 6), std::string_view("\x00\x01\x00\x00\x00\x13", 6));
}

TEST(SignCanvas, StartsEmptyOverOneSharedFont) {
  SignCanvas a = canvas();
  SignCanvas b = canvas();
  EXPECT_TRUE(a.dark.empty());
  EXPECT_TRUE(a.message.empty());
  ASSERT_NE(a.font, nullptr);
  EXPECT_EQ(a.font, b.font);
}

TEST(DrawCentredLine, CentredWithItsCapTopAtY) {
  SignCanvas c = canvas();
  ASSERT_TRUE(draw_centred_line(c, "HIH", 50, 30, 10).has_value());
  const geometry::Rect box = test::bounds_of(c.dark);
  EXPECT_NEAR(box.max_y, 30, 1e-6);
  EXPECT_NEAR(box.min_y, 20, 1e-6);
  // Advance-centred: the side bearings of H are equal, so the ink is centred too.
  EXPECT_NEAR((box.min_x + box.max_x) / 2, 50, 0.05);
  const std::size_t rings = c.dark.size();
  ASSERT_TRUE(draw_centred_line(c, "", 50, 30, 10).has_value());
  ASSERT_TRUE(draw_centred_line(c, "HI", 50, 30, 0).has_value());
  EXPECT_EQ(c.dark.size(), rings);
  EXPECT_TRUE(c.message.empty());
}

// The cap heights of the message's lines, top to bottom, read back from the
// rings: every test line is set in capitals without overshoot.
std::vector<geometry::Rect> line_boxes(const SignCanvas& c, const std::vector<std::size_t>& rings_per_line) {
  std::vector<geometry::Rect> boxes;
  std::size_t at = 0;
  for (std::size_t n : rings_per_line) {
    boxes.push_back(test::bounds_of({c.message.begin() + at, c.message.begin() + at + n}));
    at += n;
  }
  return boxes;
}

TEST(DrawMessageBlock, ShrinksATallBlockToItsRoomAndCentresIt) {
  SignCanvas c = canvas();
  const std::vector<MessageLine> lines{{"HI", 10}, {"LIT", 10}, {"TEE", 10}};
  ASSERT_TRUE(draw_message_block(c, lines, 0, 100, 0, 40).has_value());
  ASSERT_EQ(c.message.size(), 8u);
  const auto boxes = line_boxes(c, {2, 3, 3});
  const double h = 10 * 34.0 / 39.0;  // ≈ 8.718
  EXPECT_NEAR(boxes[0].max_y, 37, 1e-6);
  for (const auto& box : boxes) EXPECT_NEAR(box.max_y - box.min_y, h, 1e-6);
  EXPECT_NEAR(boxes[0].min_y - boxes[1].max_y, 0.45 * h, 1e-6);
  EXPECT_NEAR(boxes[2].min_y, 3, 1e-6);
  EXPECT_TRUE(c.dark.empty());
}

TEST(DrawMessageBlock, GapsFollowTheTallerLineAndWideLinesShrink) {
  for (bool tall_first : {true, false}) {
    SignCanvas c = canvas();
    std::vector<MessageLine> lines{{"HI", 10}, {"HI", 4}};
    if (!tall_first) std::swap(lines[0], lines[1]);
    ASSERT_TRUE(draw_message_block(c, lines, 0, 200, 0, 100).has_value());
    const auto boxes = line_boxes(c, {2, 2});
    EXPECT_NEAR(boxes[0].min_y - boxes[1].max_y, 4.5, 1e-6);
  }
  SignCanvas c = canvas();
  auto font = c.font;
  const double width = *outline_line_width(*font, "HIH", 10);
  // A room half as wide as the line at its height: set at half that height.
  EXPECT_NEAR(*fit_line_height(*font, {"HIH", 10}, width / 2), 5, 1e-9);
  EXPECT_NEAR(*fit_line_height(*font, {"HIH", 10}, width * 2), 10, 1e-9);
  ASSERT_TRUE(draw_message_block(c, {{"HIH", 10}}, 0, width / 2 + 6, 0, 100).has_value());
  const geometry::Rect box = test::bounds_of(c.message);
  EXPECT_NEAR(box.max_y - box.min_y, 5, 1e-6);
  EXPECT_NEAR((box.min_x + box.max_x) / 2, (width / 2 + 6) / 2, 0.05);
}

TEST(DrawMessageBlock, EmptyLinesAndBoxesWithoutRoomDrawNothing) {
  SignCanvas c = canvas();
  ASSERT_TRUE(draw_message_block(c, {{"", 10}, {"", 5}}, 0, 100, 0, 40).has_value());
  ASSERT_TRUE(draw_message_block(c, {{"HI", 10}}, 0, 6, 0, 40).has_value());
  ASSERT_TRUE(draw_message_block(c, {{"HI", 10}}, 0, 100, 10, 16).has_value());
  EXPECT_TRUE(c.message.empty());
  // A line of one blank is kept and takes its place in the block: the line
  // below it sits lower than it would alone.
  ASSERT_TRUE(draw_message_block(c, {{" ", 10}, {"HI", 10}}, 0, 100, 0, 100).has_value());
  EXPECT_NEAR(test::bounds_of(c.message).max_y, 62.25 - 14.5, 1e-6);
}

// Lines are fitted by their letter height; a tail below the line (a comma's,
// a g's) that would leave the box makes the block fit by its ink instead,
// within the margins and centred. Where the ink fits, the block is drawn as
// fitted by letter height, exactly where it always was.
TEST(DrawMessageBlock, InkThatWouldLeaveTheBoxIsFittedWithinItsMargins) {
  const struct {
    std::vector<MessageLine> lines;
    double x1, y1;
    bool refitted;
  } cases[] = {
      {{{",", 46}}, 100, 41, true},
      {{{"gjpqy", 46}}, 200, 41, true},
      {{{"LASER", 10}, {"gjpqy", 46}}, 200, 41, true},
      {{{"gjpqy", 10}}, 200, 41, false},
      {{{"HI", 10}, {"LIT", 10}, {"TEE", 10}}, 100, 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back().text);
    SignCanvas drawn = canvas();
    ASSERT_TRUE(draw_message_block(drawn, c.lines, 0, c.x1, 0, c.y1).has_value());
    ASSERT_FALSE(drawn.message.empty());
    const geometry::Rect ink = test::bounds_of(drawn.message);
    EXPECT_GE(ink.min_x, 3 - 1e-6);
    EXPECT_LE(ink.max_x, c.x1 - 3 + 1e-6);
    EXPECT_GE(ink.min_y, 3 - 1e-6);
    EXPECT_LE(ink.max_y, c.y1 - 3 + 1e-6);
    if (c.refitted) {
      EXPECT_NEAR((ink.min_y + ink.max_y) / 2, c.y1 / 2, 1e-6) << "the refitted ink is centred";
    }
  }
  // The letter-height fit of a line whose ink fits, unchanged: a capital line
  // of 10 mm in a 100 mm box stands 10 mm tall on the block's middle.
  SignCanvas plain = canvas();
  ASSERT_TRUE(draw_message_block(plain, {{"HI", 10}}, 0, 100, 0, 100).has_value());
  const geometry::Rect box = test::bounds_of(plain.message);
  EXPECT_NEAR(box.max_y, 55, 1e-6);
  EXPECT_NEAR(box.min_y, 45, 1e-6);
}

TEST(PlaceArtInBox, ScalesTheFillsIntoTheBoxCentred) {
  SignCanvas c = canvas();
  auto square = ArtPiece::make(art_from_lists({}, {geometry::Polygon::rect(0, 0, 2, 1).value()},
                                              {geometry::Polygon::rect(10, 10, 4, 2).value()}),
                               false);
  ASSERT_TRUE(place_art_in_box(c, *square, 50, 50, 20, 20).has_value());
  ASSERT_EQ(c.dark.size(), 1u);  // only the fills
  const geometry::Rect box = c.dark[0].bounds();
  // The record's bounds span (0, 0) to (14, 12): scale 20 ÷ 14.
  const double s = 20.0 / 14.0;
  EXPECT_NEAR(box.min_x, 50 + s * (10 - 7), 1e-9);
  EXPECT_NEAR(box.max_y, 50 + s * (12 - 6), 1e-9);
  // Flat art (a vertical line only) is not placed.
  auto line = ArtPiece::make(art_from_lists({part::path_from_points({{0, 0}, {0, 5}})}, {}, {}), false);
  ASSERT_TRUE(place_art_in_box(c, *line, 50, 50, 20, 20).has_value());
  EXPECT_EQ(c.dark.size(), 1u);
}

}  // namespace
}  // namespace kolvo::mark
