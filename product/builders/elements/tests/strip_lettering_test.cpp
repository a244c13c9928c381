/*
 * Checks the lettering on the two end strips of a box bottom in three stages: where the strips
 * lie, how one line of text is fitted and turned on a strip, and which texts go on which strip.
 * The last stage compares whole parts against the result of the single line engraver, so it relies
 * on the sizing and turning tested before it. Results are unwrapped after an assertion where a
 * failure message helps, and dereferenced directly elsewhere.
 */
#include "product/builders/elements/strip_lettering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/polygon.h"

namespace kolvo::product {
namespace strip_lettering_test {

using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;

// The wall thickness stays at 6, so the inner bottom is 12 smaller than the given length and
// width: 300 × 200 outside gives 288 × 188 inside.
BoxVentParams bottom_params(double length, double width, double border) {
  BoxVentParams p;
  p.t = 6;
  p.length = length;
  p.width = width;
  p.border = border;
  return p;
}

PartGeometry plate(double w, double h) { return PartGeometry("bottom", *Polygon::rect(0, 0, w, h), 6); }

// The box of every score path point of the group.
Rect score_box(const PartGeometry& part, const std::string& group) {
  // Starting inverted lets the first point set all four bounds. A group without paths leaves the
  // box inverted and infinite.
  const double inf = std::numeric_limits<double>::infinity();
  Rect box{inf, inf, -inf, -inf};
  for (std::size_t i = 0; i < part.score_paths.size(); ++i) {
    if (part.score_groups[i] != group) continue;
    for (const auto& p : part.score_paths[i].vertices) {
      box = {std::fmin(box.min_x, p.x), std::fmin(box.min_y, p.y), std::fmax(box.max_x, p.x), std::fmax(box.max_y, p.y)};
    }
  }
  return box;
}

// Strips are in the coordinates of the inner bottom and as wide as the border, but at least 14.
// For 300 × 200 with border 10, y runs from 10 to 188 − 10 = 178, and the second strip starts at
// 288 − 14 = 274. With border 20 the border itself is the width, so it starts at 268.
TEST(BottomEndStrips, AtTheShortEndsAtLeast14Wide) {
  struct Case {
    double length, width, border;
    bool some;
    Rect first, second;
  };
  const Case cases[] = {
      {300, 200, 10, true, {0, 10, 14, 178}, {274, 10, 288, 178}},
      {300, 200, 20, true, {0, 20, 20, 168}, {268, 20, 288, 168}},
      {32, 200, 10, false, {}, {}},   // inner length 20 is not more than twice the border
      {300, 33, 10, true, {0, 10, 14, 11}, {274, 10, 288, 11}},
      {300, 32, 10, false, {}, {}},
  };
  for (const Case& c : cases) {
    auto strips = bottom_end_strips(bottom_params(c.length, c.width, c.border));
    ASSERT_TRUE(strips) << strips.error().message;
    // The outer result tells of an error, the inner optional of a bottom without room, which is
    // not an error. That is why the strips are dereferenced twice below.
    ASSERT_EQ(strips->has_value(), c.some) << c.length << " × " << c.width;
    if (!c.some) continue;
    EXPECT_EQ((**strips)[0], c.first);
    EXPECT_EQ((**strips)[1], c.second);
  }
}

TEST(EngraveStripLine, SizedToTheStripAndTurned) {
  // "HH" has no descender, so its strokes span exactly the letter size across
  // the strip once turned.
  struct Case {
    // A negative size marks the case where no exact letter size is expected and the run along the
    // strip is checked instead.
    double strip_width, strip_length;
    double size;
  };
  const Case cases[] = {
      {14, 200, 4},                          // 0.9 × 14 / 1.332 ≈ 9.46: the 4 mm cap decides
      {3, 200, 0.9 * 3 / 1.3323262839879155},
      {40, 5, -1},                           // the length decides; measured below
  };
  for (const Case& c : cases) {
    // The strip starts off the origin, at different x and y, so a text placed without the strip's
    // offset or with swapped axes fails the bounds.
    const Rect strip{10, 20, 10 + c.strip_width, 20 + c.strip_length};
    auto part = engrave_strip_line(plate(300, 300), strip, "HH", 1.0);
    ASSERT_TRUE(part) << part.error().message;
    ASSERT_FALSE(part->score_paths.empty());
    const Rect box = score_box(*part, "footer");
    // The text runs along y after the turn. The tolerance allows for strokes that are not exactly
    // centred within their glyphs' advances.
    EXPECT_NEAR(geometry::midpoint(box.min_y, box.max_y), 20 + c.strip_length / 2, 0.3);
    EXPECT_GE(box.min_x, strip.min_x);
    EXPECT_LE(box.max_x, strip.max_x);
    EXPECT_GE(box.min_y, strip.min_y);
    EXPECT_LE(box.max_y, strip.max_y);
    if (c.size > 0) {
      EXPECT_NEAR(box.max_x - box.min_x, c.size, 1e-9);
    } else {
      EXPECT_LE(box.max_y - box.min_y, 0.9 * c.strip_length + 1e-9);
    }
  }
}

TEST(EngraveStripLine, OppositeTurnsReadOppositeWays) {
  const Rect strip{0, 0, 14, 100};
  auto up = engrave_strip_line(plate(100, 100), strip, "AB", 1.0);
  auto down = engrave_strip_line(plate(100, 100), strip, "AB", -1.0);
  ASSERT_TRUE(up && down);
  // The first glyph (token 0) lies below the middle reading up, above it reading down.
  const auto first_glyph_y = [](const PartGeometry& part) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < part.score_paths.size(); ++i) {
      if (part.score_tokens[i] != 0) continue;
      for (const auto& p : part.score_paths[i].vertices) {
        sum += p.y;
        ++n;
      }
    }
    // With no point for token 0 this is 0 / 0, a NaN, and both comparisons below fail rather than
    // pass by accident.
    return sum / n;
  };
  EXPECT_LT(first_glyph_y(*up), 50);
  EXPECT_GT(first_glyph_y(*down), 50);
}

// Having nothing to engrave is a success that returns the part unchanged. In the second call the
// width rule gives about 0.9 × 1 / 1.332 ≈ 0.68 mm; in the third the strip is wide enough, but its
// length of 2 is too short.
TEST(EngraveStripLine, BlankTextOrNoRoomLeavesThePart) {
  const PartGeometry part = plate(100, 100);
  EXPECT_EQ(*engrave_strip_line(part, Rect{0, 0, 14, 100}, " \t ", 1.0), part);
  EXPECT_EQ(*engrave_strip_line(part, Rect{0, 0, 1, 100}, "text", 1.0), part);   // under 1 mm letters
  EXPECT_EQ(*engrave_strip_line(part, Rect{0, 0, 14, 2}, "long text", 1.0), part);
}

// The credit reads one way on the first strip and the numbers the other way on the second.
TEST(BottomStripLettering, CreditAndNumbersOnTheTwoStrips) {
  const BoxVentParams params = bottom_params(300, 200, 10);
  mark_base::Settings settings;
  settings.set("MAKER_NAME", "Ada");
  settings.set("MAKER_URL", "ada.example");
  auto credit_only = bottom_strip_lettering(plate(288, 188), params, settings);
  ASSERT_TRUE(credit_only) << credit_only.error().message;
  const Rect first{0, 10, 14, 178}, second{274, 10, 288, 178};
  EXPECT_EQ(*credit_only, *engrave_strip_line(plate(288, 188), first, "Ada - ada.example", 1.0));

  settings.set("ORDER_NO", 12.0);
  settings.set("SERIAL_NO", "3");
  auto both = bottom_strip_lettering(plate(288, 188), params, settings);
  ASSERT_TRUE(both) << both.error().message;
  // Built on top of the credit, because the comparison covers the order of the paths too: the
  // credit comes first. The numeric order number 12.0 must print as 12, while the serial number is
  // given as text.
  auto expected = engrave_strip_line(*credit_only, second, "Order No. 12   Serial No. 3", -1.0);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*both, *expected);

  // Too small a bottom has no strips and no lettering.
  EXPECT_EQ(*bottom_strip_lettering(plate(20, 20), bottom_params(32, 32, 10), settings), plate(20, 20));
}

}  // namespace
}  // namespace kolvo::product
