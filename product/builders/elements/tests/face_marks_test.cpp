// Face marks on the front and the back, the back-face blank, pivot feet, and
// the elements that only walk their entries so far.
#include "product/builders/elements/face_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mark/part_art.h"
#include "product/builders/elements/back_face.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "definition/expr/definition_values.h"
#include "part/contour_builder.h"

namespace kolvo::product {
namespace face_marks_test {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;
using part::PartGeometry;
using part::add_polygons;

// A 100 × 50 part with a hole near its left edge.
PartGeometry part_with_hole() {
  PartGeometry part("sign", Polygon::rect(0, 0, 100, 50).value(), 6);
  return add_polygons(std::move(part), {Polygon::rect(5, 20, 5, 5).value()}, "", 0, 0);
}

// Draws a 2 × 2 square `x` mm from the record's left edge and notes how many
// holes it saw.
struct SquareBuilder {
  std::vector<std::size_t> holes_seen;
  std::vector<std::string> kinds;
  FaceMarkBuilder builder() {
    return [this](const definition::SpecTable& entry, definition::EvalScope& scope, PartGeometry part,
                  const mark_base::Settings&) -> Result<PartGeometry> {
      kinds.push_back(entry.name);
      holes_seen.push_back(part.holes.size());
      const double x = entry.arg("x") ? definition::spec_table_number(scope, entry, "x", 0).value() : 0.0;
      const double left = part.outline.bounds().min_x;
      return mark::append_polygons(std::move(part), {Polygon::rect(left + x, 10, 2, 2).value()});
    };
  }
};

Result<PartGeometry> face_marks_of(const std::string& marks, SquareBuilder& squares,
                                   PartGeometry part = part_with_hole()) {
  const definition::Definition definition =
      test::definition_of("[parts.sign]\noutline = { rectangle = [100, 50] }\nmarks = " + marks);
  definition::EvalScope scope = test::scope_with(definition, {{"N", 2}});
  return add_face_marks(std::move(part), scope, "sign", {}, squares.builder());
}

TEST(FaceMarks, OnlyFaceMarkKindsAreDrawn) {
  SquareBuilder squares;
  auto made = face_marks_of(
      "[{ text = { text = 'A' } }, { maker_mark = {} }, { ring = {} }, { when = 'N > 5', grid_lines = { back = 'x' } },"
      " { angular_scale = { x = 4 } }]",
      squares);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  EXPECT_EQ(squares.kinds, (std::vector<std::string>{"ring", "angular_scale"}));
  ASSERT_EQ(made->engrave_contours.size(), 2u);
  EXPECT_EQ(made->engrave_contours[1].bounds().min_x, 4);
  EXPECT_EQ(made->back, nullptr);

  SquareBuilder none;
  auto unchanged = face_marks_of("[{ text = { text = 'A' } }, { maker_mark = {} }]", none);
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_EQ(*unchanged, part_with_hole());
  EXPECT_TRUE(none.kinds.empty());
}

TEST(FaceMarks, BackMarksMirrorAndAccumulate) {
  SquareBuilder squares;
  auto made = face_marks_of("[{ decoration = { back = true, x = 10 } }, { text_line = { back = 'N > 1', x = 30 } },"
                            " { ring = { x = 50 } }]",
                            squares);
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // The blank showed the hole (mirrored), not doubled by the first mark.
  EXPECT_EQ(squares.holes_seen, (std::vector<std::size_t>{1, 1, 1}));
  ASSERT_NE(made->back, nullptr);
  const PartGeometry& back = *made->back;
  // Both back marks survive; a mark 10 mm from the blank's left edge lies
  // 10 mm from the part's right edge.
  ASSERT_EQ(back.engrave_contours.size(), 2u);
  EXPECT_EQ(back.engrave_contours[0].bounds().max_x, 90);
  EXPECT_EQ(back.engrave_contours[1].bounds().max_x, 70);
  EXPECT_TRUE(back.holes.empty());
  EXPECT_EQ(back.outline, made->outline);
  // The front mark stays on the front.
  ASSERT_EQ(made->engrave_contours.size(), 1u);
  EXPECT_EQ(made->engrave_contours[0].bounds().min_x, 50);
  EXPECT_EQ(made->holes.size(), 1u);
}

TEST(FaceMarks, Messages) {
  struct Case {
    std::string marks;
    std::string message;
  } cases[] = {
      {"[{ ring = { back = \"'yes'\" } }]", "expected true or false, got yes"},
      {"[{ ring = {}, when = 3 }]", "expected true or false, got 3"},
  };
  for (const Case& c : cases) {
    SquareBuilder squares;
    auto made = face_marks_of(c.marks, squares);
    ASSERT_FALSE(made.has_value()) << c.marks;
    EXPECT_EQ(made.error().message, c.message) << c.marks;
  }
  // A skipped entry's `back` is never read.
  SquareBuilder squares;
  EXPECT_TRUE(face_marks_of("[{ ring = { back = \"'yes'\" }, when = false }]", squares).has_value());

  // The program's builder reads the sign kinds' own keys.
  const definition::Definition definition =
      test::definition_of("[parts.sign]\noutline = { rectangle = [100, 50] }\nmarks = [{ warning_sign = {} }]");
  definition::EvalScope scope = test::scope_with(definition);
  auto unread = add_face_marks(part_with_hole(), scope, "sign", {});
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error().message, "warning_sign has no size");
}

TEST(BackFace, BlankAndMirroredOutline) {
  PartGeometry part("plate", Polygon::create({{10, 0}, {40, 0}, {40, 20}, {25, 30}}).value(), 6);
  part.press = 0.1;
  part = add_polygons(std::move(part), {Polygon::rect(12, 2, 3, 3).value()}, "vent", 1, 1);
  part = mark::append_polygons(std::move(part), {Polygon::rect(30, 5, 1, 1).value()});
  auto mirrored = mirror_named_outline(part);
  ASSERT_TRUE(mirrored.has_value()) << mirrored.error().message;
  // Mirrored about x = 25, the middle of 10..40, the winding kept.
  EXPECT_EQ(mirrored->name, "plate");
  EXPECT_EQ(mirrored->press, 0.1);
  EXPECT_EQ(mirrored->outline.vertices(), (std::vector<Point>{{25, 30}, {10, 20}, {10, 0}, {40, 0}}));
  EXPECT_GT(mirrored->outline.signed_area(), 0);
  EXPECT_TRUE(mirrored->holes.empty() && mirrored->engrave_contours.empty());
  auto blank = back_face_blank(part);
  ASSERT_TRUE(blank.has_value());
  ASSERT_EQ(blank->holes.size(), 1u);
  EXPECT_EQ(blank->holes_groups, (std::vector<std::string>{""}));
  EXPECT_EQ(blank->block_tokens, (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(blank->holes[0].bounds().min_x, 35);
  // The front's engraving is not the back's.
  EXPECT_TRUE(blank->engrave_contours.empty());
}

TEST(PivotFeet, StraightEdgesWithinTheArmAndTheHook) {
  const Polygon disc = Polygon::circle(0, 0, 5).value();
  EXPECT_TRUE(pivot_foot_edges(disc, 30, 7).empty());
  const Polygon foot = Polygon::create({{-30, 0}, {30.000001, 0}, {30, 7}, {-30, 7}}).value();
  EXPECT_EQ(pivot_foot_edges(foot, 30, 7), (std::vector<EdgeMark>{{{30, 7}, {-30, 7}, false, false},
                                                                  {{-30, 7}, {-30, 0}, false, false}}));
}

}  // namespace
}  // namespace kolvo::product
