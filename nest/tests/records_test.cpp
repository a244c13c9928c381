/*
 * Checks the plain records of nesting: parts that share their polygons when copied, placements
 * given as quarter turns plus a target corner, and errors that carry a kind and a text. Each test
 * builds its values directly and needs no search or board.
 */
#include "nest/records.h"

#include <gtest/gtest.h>

#include "geometry/geometry_error.h"
#include "nest/nest_error.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {
namespace records_test {

using geometry::Polygon;

TEST(NestRecords, ACopiedPartSharesItsPolygons) {
  NestPart part = nest_part_from_polygon(4, *Polygon::rect(0, 0, 10, 5), false);
  NestPart copy = part;
  // Comparing addresses rather than shapes shows that the copy made no second polygon.
  EXPECT_EQ(copy.outline.get(), part.outline.get());
  EXPECT_EQ(copy.holes.get(), part.holes.get());
}

TEST(NestRecords, APartFromAPolygonHasNoHolesAndClearSpacingFlags) {
  NestPart part = nest_part_from_polygon(kFirstArrayBlockId, *Polygon::rect(0, 0, 10, 5), true);
  EXPECT_EQ(part.id, -2000000);
  ASSERT_NE(part.holes, nullptr);
  EXPECT_TRUE(part.holes->empty());
  EXPECT_FALSE(part.spacing_b_x);
  EXPECT_FALSE(part.spacing_b_y);
  EXPECT_TRUE(part.may_quarter_turn);
  EXPECT_EQ(part.outline->bounds().max_x, 10);
}

TEST(NestRecords, APlacementTurnsThenMovesTheBoundingBoxCorner) {
  const Placement placement{10, 20, 0, 1};
  // One quarter turn about the origin takes (x, y) to (-y, x), so the 100 x 50 rectangle spans x
  // -50 to 0 and y 0 to 100.
  auto turned = part::turned_quarters(*Polygon::rect(0, 0, 100, 50), placement.turns);
  ASSERT_TRUE(turned.has_value());
  const auto box = turned->bounds();
  EXPECT_EQ(box.min_x, -50);
  EXPECT_EQ(box.min_y, 0);
  EXPECT_EQ(box.max_x, 0);
  EXPECT_EQ(box.max_y, 100);
  // The placement names where the turned box's lower corner lands, not a shift: here the move is
  // 10 - (-50) = 60 along x and 20 - 0 = 20 along y.
  auto moved = part::translated_polygon(*turned, placement.x - box.min_x, placement.y - box.min_y);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->bounds(), (geometry::Rect{10, 20, 60, 120}));
}

TEST(NestError, TextsOfTheFourKinds) {
  EXPECT_EQ(NestError::cancelled().text(), "placement cancelled: its token was cancelled");
  // The casts pin the kinds' numbers, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(NestError::cancelled().kind), 3);
  EXPECT_EQ(NestError::input("no shape 4").text(), "no shape 4");
  EXPECT_EQ(static_cast<int>(NestError::input("x").kind), 0);
  const NestError from_library =
      error_from_display(geometry::GeometryError::invalid_argument("width must be > 0, got 0.0"));
  EXPECT_EQ(static_cast<int>(from_library.kind), 1);
  EXPECT_EQ(from_library.text(), geometry::GeometryError::invalid_argument("width must be > 0, got 0.0").text());
  EXPECT_EQ(error_from_display(Error("a nest thread panicked")).to_error().message, "a nest thread panicked");
}

}  // namespace
}  // namespace kolvo::nest
