/*
 * Checks how the marks listed for a plate turn into score strokes: at a point, at the corners of
 * the ring or along its sides, and mirrored for a flipped plate. Each test writes the marks as
 * definition text, which a shared helper parses, pairs with fixed values and applies to a blank
 * square centred on the origin. The strokes are then split into copies by path count, and each
 * copy is judged by its bounding box. The rest covers entries that place nothing and the exact
 * messages of entries that fail.
 */
#include "product/builders/elements/text_marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mark_base/line_font.h"
#include "product/builders/elements/tests/element_test_support.h"

namespace kolvo::product {
namespace text_marks_test {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

// Centred on the origin, so the direction of a copy from the ring's centre can be read straight
// from its coordinates.
PartGeometry blank() { return PartGeometry("ring", Polygon::rect(-100, -100, 200, 200).value(), 6); }

// A square ring of walls 50 from the centre, with the values the corner and
// side placements read.
std::string walls_text() {
  return "[walls]\nplan = { rect = { apothem = 50 } }\nheight = 40\ncorner = { finger = { count = 3 } }\nsides = []\n";
}

// The marks are spliced in as the last key of the ring's table, so the argument must be a complete
// list in definition syntax. The result is returned unopened because the tests look at failures as
// well.
Result<PartGeometry> marks_of(const std::string& marks, bool mirrored = false, bool walls = true) {
  // The walls flag drops only the walls table from the definition. The walls values below stay in
  // the scope, so a missing walls error comes from the table and not from a missing value.
  const definition::Definition definition = test::definition_of("[let]\nwarning = \"'CAUTION HOT'\"\n" +
                                                    (walls ? walls_text() : std::string()) +
                                                    "[parts.ring]\nplate = { offset = 0 }\nmarks = " + marks);
  // These values describe a square: four sides, a right interior angle and an apothem of 50.
  definition::EvalScope scope = test::scope_with(definition, {{"web", 2},
                                                  {"walls.apothem", 50},
                                                  {"t", 6},
                                                  {"walls.sides", 4},
                                                  {"walls.interior_angle", std::numbers::pi / 2},
                                                  {"ring.opening.corner_radius", 1}});
  return add_text_marks(blank(), scope, "ring", mirrored);
}

// The bounds of the strokes, per copy when each copy has `per_copy` paths.
std::vector<geometry::Rect> copy_bounds(const PartGeometry& part, std::size_t per_copy) {
  // This relies on copies being stored one after another with equally many paths, which holds when
  // they repeat the same text. The count per copy must be at least 1, since the loop advances by
  // it; a remainder smaller than one copy is ignored.
  std::vector<geometry::Rect> boxes;
  for (std::size_t start = 0; start + per_copy <= part.score_paths.size(); start += per_copy) {
    geometry::Rect box{1e300, 1e300, -1e300, -1e300};
    for (std::size_t i = start; i < start + per_copy; ++i) {
      for (Point p : part.score_paths[i].vertices) {
        box.min_x = std::min(box.min_x, p.x), box.max_x = std::max(box.max_x, p.x);
        box.min_y = std::min(box.min_y, p.y), box.max_y = std::max(box.max_y, p.y);
      }
    }
    boxes.push_back(box);
  }
  return boxes;
}

// Measured from the origin in degrees, counterclockwise from the x axis. A copy at the left side
// may come out near 180 or near −180, so callers must compare angles modulo a full turn.
double angle_of(const geometry::Rect& box) {
  return std::atan2((box.min_y + box.max_y) / 2, (box.min_x + box.max_x) / 2) * 180 / std::numbers::pi;
}

// An empty list, an entry of another kind and an entry switched off by its condition all succeed
// and leave the part equal to the blank.
TEST(TextMarks, NothingToPlace) {
  for (const char* marks : {"[]", "[{ maker_mark = {} }]", "[{ text = { text = \"warning\", at = [0, 0], height = 3, length = 50 }, when = false }]"}) {
    auto made = marks_of(marks);
    ASSERT_TRUE(made.has_value()) << marks << ": " << made.error().message;
    EXPECT_EQ(*made, blank()) << marks;
  }
  // A definition that does not have the named part at all is no error either.
  const definition::Definition definition;
  definition::EvalScope scope = test::scope_with(definition);
  auto no_part = add_text_marks(blank(), scope, "ring", false);
  ASSERT_TRUE(no_part.has_value());
  EXPECT_EQ(*no_part, blank());
}

TEST(TextMarks, AtAPointUprightAndFittedToItsLength) {
  const mark_base::LineFont& font = mark_base::line_font();
  // The advance at unit size, so length / width is the largest letter height at which the text
  // still fits its length.
  const double width = definition::LineText("HH", 1.0, font).advance_width(1.0);
  for (double length : {200.0, 4.0}) {
    auto made = marks_of("[{ text = { text = \"'HH'\", at = [0, 10], height = 3.5, length = " +
                         std::to_string(length) + " } }]");
    ASSERT_TRUE(made.has_value()) << made.error().message;
    ASSERT_FALSE(made->score_paths.empty());
    for (const std::string& group : made->score_groups) EXPECT_EQ(group, "caution");
    // The requested height is an upper limit: the text shrinks as a whole when its length would be
    // exceeded, and never grows to fill it.
    const double scale = std::min(3.5, length / width);
    const geometry::Rect box = copy_bounds(*made, made->score_paths.size())[0];
    // The capitals fill the scaled unit height, centred on the point.
    EXPECT_NEAR(box.max_y - box.min_y, scale, 1e-9) << length;
    EXPECT_NEAR((box.max_y + box.min_y) / 2, 10, 1e-9) << length;
    // The glyphs' strokes sit within their advances, not exactly centred.
    EXPECT_NEAR((box.max_x + box.min_x) / 2, 0, 0.01 * scale) << length;
    EXPECT_LE(box.max_x - box.min_x, scale * width + 1e-9) << length;
  }
  // Tokens are the glyphs' numbers: both letters are there.
  auto made = marks_of("[{ text = { text = \"'HH'\", at = [0, 10], height = 3.5, length = 50 } }]");
  // The strokes follow the order of the letters, so the first path belongs to glyph 0 and the last
  // to glyph 1.
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->score_tokens.front(), 0u);
  EXPECT_EQ(made->score_tokens.back(), 1u);
}

// Corners of the square lie at odd multiples of 45 degrees and sides at multiples of 90, both
// counted from the lower left corner or the bottom side. Mirroring flips y, which negates the
// angles but keeps the order of the copies: −135 becomes 135, while the side at 180 stays. When
// both placements are present, the corners win.
TEST(TextMarks, CornersAndSidesOfTheRing) {
  auto one = marks_of("[{ text = { text = \"'H'\", at = [0, 0], height = 3, length = 50 } }]");
  ASSERT_TRUE(one.has_value());
  // A single letter placed at a point tells how many paths one copy has, so the test does not
  // depend on how the font draws it.
  const std::size_t per_copy = one->score_paths.size();
  struct Case {
    std::string entry;
    bool mirrored;
    std::vector<double> angles;
  } cases[] = {
      {"at_corners = true", false, {-135, -45, 45, 135}},
      {"at_corners = false", false, {-135, -45, 45, 135}},  // presence alone counts
      {"at_corners = 1, per_side = 1, band = [30, 40]", false, {-135, -45, 45, 135}},
      {"per_side = true, band = [30, 40]", false, {-90, 0, 90, 180}},
      {"per_side = true, band = [30, 40]", true, {90, 0, -90, 180}},
      {"at_corners = true", true, {135, 45, -45, -135}},
  };
  for (const Case& c : cases) {
    auto made = marks_of("[{ text = { text = \"'H'\", height = 3, " + c.entry + " } }]", c.mirrored);
    ASSERT_TRUE(made.has_value()) << c.entry << ": " << made.error().message;
    const auto boxes = copy_bounds(*made, per_copy);
    ASSERT_EQ(boxes.size(), c.angles.size()) << c.entry;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const double angle = angle_of(boxes[i]);
      const double want = c.angles[i];
      // The remainder brings the difference into −180 to 180, so 179.99 and −179.99 count as 0.02
      // apart.
      EXPECT_NEAR(std::remainder(angle - want, 360.0), 0, 0.05) << c.entry << " copy " << i;
    }
  }
}

// The requested height of 5 exceeds what the band allows, so the measured 3 can only come from the
// cap. No length is given, since a text along a side gets its run from the side.
TEST(TextMarks, SideTextsSitOnTheBandsMidlineCappedInHeight) {
  // Band 30..35: height capped at 0.6 × 5 = 3 mm, midline 32.5 from the centre.
  auto made = marks_of("[{ text = { text = \"'H'\", height = 5, per_side = true, band = [30, 35] } }]");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // Four sides give four copies, so a quarter of the paths belongs to each.
  const auto boxes = copy_bounds(*made, made->score_paths.size() / 4);
  ASSERT_EQ(boxes.size(), 4u);
  // Side 0 lies below the centre, its top facing the centre: upright.
  EXPECT_NEAR(boxes[0].max_y - boxes[0].min_y, 3, 1e-9);
  EXPECT_NEAR((boxes[0].max_y + boxes[0].min_y) / 2, -32.5, 1e-9);
  // Side 1 (at 0 degrees) is turned a quarter: its height runs along x.
  EXPECT_NEAR(boxes[1].max_x - boxes[1].min_x, 3, 1e-9);
}

// A text value is an expression: a bare word names a value from the let table, while inner single
// quotes make a literal. Both forms must give identical strokes.
TEST(TextMarks, TextValuesAndMessages) {
  auto let = marks_of("[{ text = { text = \"warning\", at = [0, 0], height = 3, length = 200 } }]");
  ASSERT_TRUE(let.has_value()) << let.error().message;
  auto literal = marks_of("[{ text = { text = \"'CAUTION HOT'\", at = [0, 0], height = 3, length = 200 } }]");
  ASSERT_TRUE(literal.has_value());
  EXPECT_EQ(let->score_paths, literal->score_paths);

  // The messages are compared in full, so rewording one in the builder breaks its case here. A bad
  // condition in a second entry fails the whole call even though the first entry is sound.
  struct Case {
    std::string marks;
    std::string message;
    bool walls = true;
  } cases[] = {
      {"[{ text = { at = [0, 0], height = 3, length = 9 } }]", "text has no text"},
      {"[{ text = { text = 5, at = [0, 0], height = 3, length = 9 } }]", "text is 5, not words"},
      {"[{ text = { text = \"'A'\", height = 3, length = 9 } }]", "text has no at"},
      {"[{ text = { text = \"'A'\", at = [0, 0, 1], height = 3, length = 9 } }]", "text at takes two numbers"},
      {"[{ text = { text = \"'A'\", at = 5, height = 3, length = 9 } }]", "expected a list of numbers, got 5"},
      {"[{ text = { text = \"'A'\", at = [0, 0], height = 3 } }]", "text has no length"},
      {"[{ text = { text = \"'A'\", at = [0, 0], length = 9 } }]", "text has no height"},
      {"[{ text = { text = \"'A'\", per_side = true, height = 3 } }]", "text has no band"},
      {"[{ text = { text = \"'A'\", per_side = true, band = [30], height = 3 } }]", "text band takes two distances"},
      {"[{ text = { text = \"'A'\", at = [0, 0], height = 3, length = 9, font = 3 } }]", "text font is 3, not a name"},
      {"[{ text = { text = \"'A'\", at_corners = true, height = 3 } }]", "the product has no walls", false},
      {"[{ text = { text = \"'A'\", at = [0, 0], height = 3, length = 9 } }, { text = { text = \"'B'\", at = [0, 0], height = 3, length = 9 }, when = 3 }]",
       "expected true or false, got 3"},
      // No room: a side too short for its corners and webs, or no length
      // given, fails instead of drawing a collapsed or flipped text.
      {"[{ text = { text = \"'LED ONLY'\", per_side = true, band = [2, 8], height = 3 } }]",
       "the text \"LED ONLY\" has no room: it may run -2.0 mm"},
      {"[{ text = { text = \"'A'\", at = [0, 0], height = 3, length = 0 } }]",
       "the text \"A\" has no room: it may run 0.0 mm"},
  };
  for (const Case& c : cases) {
    auto made = marks_of(c.marks, false, c.walls);
    ASSERT_FALSE(made.has_value()) << c.marks;
    EXPECT_EQ(made.error().message, c.message) << c.marks;
  }
  // Point placement needs no walls; an empty text has nothing to fit.
  auto no_walls = marks_of("[{ text = { text = \"'A'\", at = [0, 0], height = 3, length = 9 } }]", false, false);
  EXPECT_TRUE(no_walls.has_value());
  auto empty = marks_of("[{ text = { text = \"''\", at = [0, 0], height = 3, length = 0 } }]");
  ASSERT_TRUE(empty.has_value()) << empty.error().message;
  EXPECT_TRUE(empty->score_paths.empty());
  // The font is an expression as well, so the name needs its own inner quotes. It is a proper name
  // here and fails later than the number 3 above, at the font lookup; only part of that message is
  // checked.
  auto unknown = marks_of("[{ text = { text = \"'A'\", at = [0, 0], height = 3, length = 9, font = \"'comic'\" } }]");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().message.find("unknown engraving font: comic"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::product
