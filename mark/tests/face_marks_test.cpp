/*
 * Turns small mark nodes, written as text, into geometry on a part and checks the contours, score
 * paths, groups, tokens and edge marks that come out, or the exact error message. Most tests go
 * through built, which parses the node, sets up a scope and calls build_face_mark; circle_centres
 * and lines_of then reduce the part to plain points. Order matters in these comparisons, because
 * the sequence of rings and lines is part of what is checked. Fault tables also fix which of
 * several problems is reported first.
 */
#include "mark/face_marks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mark/tests/mark_test_support.h"

namespace kolvo::mark {
namespace face_marks_test {

using geometry::Point;
using mark_base::ReadKeyRecord;
using mark_base::Settings;
using definition::EvalScope;
using part::PartGeometry;
using testing::HasSubstr;

// Each call makes its own definition and scope, so no state passes from one case to the next. The
// part is taken by value and comes back inside the result with the mark added; a test that needs
// another outline or recorded settings passes its own.
Result<PartGeometry> built(const std::string& node, PartGeometry part = test::plate(100, 50),
                           const Settings& settings = {}) {
  // W is 40 so that a case can tell an evaluated string from a literal one: field = 'W' is
  // reported as 40, while unit = 'W' is taken as plain text.
  const definition::Definition definition = test::definition_with({{"W", "40"}});
  EvalScope scope(definition, {}, definition::CutParams{});
  return build_face_mark(scope, std::move(part), test::mark_of(node), settings);
}

// Takes the middle of each contour's bounding box, which is the centre just for shapes as
// symmetric as a circle. Use it on parts whose engrave contours are all rings.
std::vector<Point> circle_centres(const PartGeometry& part) {
  std::vector<Point> centres;
  for (const auto& c : part.engrave_contours) {
    const auto& b = c.bounds();
    centres.push_back({(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2});
  }
  return centres;
}

// Drops groups and tokens but keeps the order of the paths and the direction of each one, so a
// line drawn from its other end compares as different.
std::vector<std::vector<Point>> lines_of(const PartGeometry& part) {
  std::vector<std::vector<Point>> lines;
  for (const auto& path : part.score_paths) lines.push_back(path.vertices);
  return lines;
}

TEST(FaceMarkRing, RowsRepeatTheCircle) {
  auto one = built("{ ring = { at = [10, 10], d = 3 } }");
  ASSERT_TRUE(one) << one.error().message;
  ASSERT_EQ(one->engrave_contours.size(), 1u);
  EXPECT_EQ(one->engrave_contours[0].bounds(), (geometry::Rect{8.5, 8.5, 11.5, 11.5}));

  // A count includes the ring itself. The first row gives x = 10, 15, 20 at y = 10, and the second
  // repeats that whole set 5 higher, so 3 * 2 = 6 rings come out with the first row varying
  // fastest.
  auto six = built(
      "{ ring = { at = [10, 10], d = 3, rows = [{ count = 3, step = [5, 0] }, { count = 2, step = [0, 5] }] } }");
  ASSERT_TRUE(six) << six.error().message;
  EXPECT_EQ(circle_centres(*six), (std::vector<Point>{{10, 10}, {15, 10}, {20, 10}, {10, 15}, {15, 15}, {20, 15}}));

  struct Case {
    const char* count;
    std::size_t circles;
  };
  // Counts round to the nearest whole number, with 2.5 going up to 3. Negative counts and the NaN
  // from '0 / 0' become zero rings instead of an error. The second row doubles whatever is left,
  // hence 2 * circles below.
  for (Case c : {Case{"2.5", 3}, Case{"2.4", 2}, Case{"-1", 0}, Case{"0", 0}, Case{"'0 / 0'", 0}}) {
    // A later row cannot bring back a ring that an empty row cleared.
    auto made = built(std::string("{ ring = { at = [0, 0], d = 1, rows = [{ count = ") + c.count +
                      ", step = [2, 0] }, { count = 2, step = [0, 2] }] } }");
    ASSERT_TRUE(made) << c.count << ": " << made.error().message;
    EXPECT_EQ(made->engrave_contours.size(), 2 * c.circles) << c.count;
  }
}

TEST(FaceMarkRing, Faults) {
  struct Case {
    const char* node;
    const char* message;
  };
  // These compare the whole message. A missing count and a row that is not a table share one
  // message, while a count of the wrong type gets the evaluator's own.
  for (Case c : {
           Case{"{ ring = { d = 3 } }", "a ring has no at"},
           Case{"{ ring = { at = 3, d = 3 } }", "expected a list of numbers, got 3"},
           Case{"{ ring = { at = [1, 2, 3], d = 3 } }", "a ring's at is two numbers"},
           Case{"{ ring = { at = [1, 2] } }", "ring has no d"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = 'x' } }", "a ring's rows are a list"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = [3] } }", "a mark's row has a count"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = [{ step = [1, 0] }] } }", "a mark's row has a count"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = [{ count = [1] }] } }", "expected a number, got [1]"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = [{ count = 2 }] } }", "a mark's row has a step"},
           Case{"{ ring = { at = [1, 2], d = 3, rows = [{ count = 2, step = [1] }] } }",
                "a mark's row steps by two numbers"},
           // Rows multiply: refused before anything is made, the clamped count too.
           Case{"{ ring = { at = [0, 0], d = 1, rows = [{ count = 1000, step = [1, 0] }, { count = 101, step = [0, 1] }] } }",
                "a ring's rows would need more than 100000 circles"},
           Case{"{ ring = { at = [0, 0], d = 1, rows = [{ count = 1e300, step = [1, 0] }] } }",
                "a ring's rows would need more than 100000 circles"},
       }) {
    auto made = built(c.node);
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }
  // The diameter is not checked under its own name: d = 0 fails when the circle is made, so the
  // message speaks of the radius.
  auto flat = built("{ ring = { at = [1, 2], d = 0 } }");
  ASSERT_FALSE(flat);
  EXPECT_THAT(flat.error().message, HasSubstr("radius must be > 0, got 0"));
  // Exactly at the cap is still drawn.
  auto full = built("{ ring = { at = [0, 0], d = 1, rows = [{ count = 1000, step = [1, 0] }, { count = 100, step = [0, 1] }] } }");
  // 1000 * 100 is exactly 100000 and passes, while 1000 * 101 = 101000 in the table above is
  // refused. Changing the comparison from "more than" to "at least" would break this case.
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->engrave_contours.size(), 100000u);
}

TEST(FaceMarkGrid, LinesInOrder) {
  // The region is x0, x1, y0, y1, not two corner points. Verticals come first from left to right,
  // then horizontals from the bottom up, and both borders get a line: x = 0, 10, 20 and y = 0, 10.
  auto grid = built("{ grid_lines = { region = [0, 20, 0, 10], pitch = 10, min_span = 5 } }");
  ASSERT_TRUE(grid) << grid.error().message;
  EXPECT_EQ(lines_of(*grid), (std::vector<std::vector<Point>>{{{0, 0}, {0, 10}},
                                                              {{10, 0}, {10, 10}},
                                                              {{20, 0}, {20, 10}},
                                                              {{0, 0}, {20, 0}},
                                                              {{0, 10}, {20, 10}}}));
  // The group and token lists run parallel to score_paths, one entry for each of the 3 + 2 lines.
  EXPECT_EQ(grid->score_groups, std::vector<std::string>(5, "grid"));
  EXPECT_EQ(grid->score_tokens, std::vector<std::uint32_t>(5, 0xFFFFFFFFu));

  // The region is 20 wide but 10 high. The horizontals would be longer than 15, yet they go too:
  // one side shorter than min_span leaves the whole grid out.
  auto narrow = built("{ grid_lines = { region = [0, 20, 0, 10], pitch = 10, min_span = 15 } }");
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->score_paths.empty());

  // The region ends 0.0000005 short of 30, and the line there must still be drawn, so rounding in
  // a computed width does not lose the last line. That makes 4 verticals and 2 horizontals.
  auto slack = built("{ grid_lines = { region = [0, 29.9999995, 0, 10], pitch = 10, min_span = 5 } }");
  ASSERT_TRUE(slack);
  ASSERT_EQ(slack->score_paths.size(), 6u);
  // Index 3 is the last vertical. It stands at 30, the multiple of the pitch, and is not pulled
  // back to the region's edge.
  EXPECT_EQ(slack->score_paths[3].vertices[0], (Point{30, 0}));
}

TEST(FaceMarkGrid, KeepOut) {
  // keep_out has the same order as region, so this one covers x 5 to 10 and y 5 to 15. It splits
  // just the horizontal at y = 10, which gives 3 verticals and 4 horizontal pieces.
  auto grid = built("{ grid_lines = { region = [0, 20, 0, 20], pitch = 10, min_span = 5, keep_out = [5, 10, 5, 15] } }");
  ASSERT_TRUE(grid) << grid.error().message;
  // x = 10 lies on the keep-out's edge and stays whole; the lines through the
  // middle keep their outside pieces, the lower or left one first.
  EXPECT_EQ(lines_of(*grid), (std::vector<std::vector<Point>>{{{0, 0}, {0, 20}},
                                                              {{10, 0}, {10, 20}},
                                                              {{20, 0}, {20, 20}},
                                                              {{0, 0}, {20, 0}},
                                                              {{0, 10}, {5, 10}},
                                                              {{10, 10}, {20, 10}},
                                                              {{0, 20}, {20, 20}}}));
  // A vertical line through the middle of a keep-out, starting inside it.
  PartGeometry part = add_grid_line(test::plate(10, 10), 3, 2, 3, 20, std::array<double, 4>{2, 4, 1, 8}, true);
  // The line runs from y = 2 to 20 and the keep-out from y = 1 to 8. Below the keep-out nothing of
  // the line remains, so a single piece is left, from 8 up.
  EXPECT_EQ(lines_of(part), (std::vector<std::vector<Point>>{{{3, 8}, {3, 20}}}));
}

TEST(FaceMarkGrid, Faults) {
  struct Case {
    const char* node;
    const char* message;
  };
  // The pitch is checked as soon as it is read: -2 is reported although min_span is missing as
  // well. NaN also fails the "above 0" test, and a pitch of 1e-4 over 20 would need about 200000
  // lines, which is over the cap.
  for (Case c : {
           Case{"{ grid_lines = { pitch = 10, min_span = 5 } }", "grid_lines has no region"},
           Case{"{ grid_lines = { region = [0, 1, 2], pitch = 10 } }", "region is x0, x1, y0, y1"},
           // The first key read decides between two faults.
           Case{"{ grid_lines = { region = [0, 20, 0, 10] } }", "grid_lines has no pitch"},
           Case{"{ grid_lines = { region = [0, 20, 0, 10], pitch = 0, min_span = 5 } }",
                "grid_lines pitch must be above 0, got 0"},
           Case{"{ grid_lines = { region = [0, 20, 0, 10], pitch = -2 } }", "grid_lines pitch must be above 0, got -2"},
           Case{"{ grid_lines = { region = [0, 20, 0, 10], pitch = '0 / 0', min_span = 5 } }",
                "grid_lines pitch must be above 0, got NaN"},
           Case{"{ grid_lines = { region = [0, 20, 0, 10], pitch = 1e-4, min_span = 5 } }",
                "grid_lines would need more than 100000 lines"},
           Case{"{ grid_lines = { region = [0, 20, 0, 10], pitch = 10, min_span = 5, keep_out = [1] } }",
                "keep_out is x0, x1, y0, y1"},
       }) {
    auto made = built(c.node);
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }
}

TEST(FaceMarkScales, LinearUnitsSidesAndFlip) {
  // Only the literal "in" selects inches: 63 sixteenth ticks over 100 mm, not 101.
  struct Case {
    const char* unit;
    std::size_t ticks;
  };
  // With label_height 0 there are no label strokes, so score_paths counts ticks alone. 100 mm is
  // 62.99 sixteenths of an inch, so ticks 0 to 62 fit, 63 in all; in millimetres 0 to 100 gives
  // 101. Other units, a number included, fall back to millimetres without an error.
  for (Case c : {Case{"", 101}, Case{", unit = 'in'", 63}, Case{", unit = 'IN'", 101}, Case{", unit = 'W'", 101},
                 Case{", unit = 3", 101}}) {
    auto made = built(std::string("{ linear_scale = { from = [0, 0], to = [100, 0], label_height = 0") + c.unit +
                      " } }");
    ASSERT_TRUE(made) << c.unit << made.error().message;
    EXPECT_EQ(made->score_paths.size(), c.ticks) << c.unit;
    // Along the bottom edge: that edge is recorded as a scale edge.
    ASSERT_EQ(made->edge_marks.size(), 1u);
    EXPECT_TRUE(made->edge_marks[0].scale);
  }
  // Right side (the default) hangs the ticks below the edge, "left" above.
  auto right = built("{ linear_scale = { from = [0, 20], to = [100, 20], label_height = 0, side = 'right' } }");
  auto left = built("{ linear_scale = { from = [0, 20], to = [100, 20], label_height = 0, side = 'left' } }");
  ASSERT_TRUE(right && left);
  // The scale runs towards +x, so its right side is below: the first tick is 4 long and ends at 20
  // - 4 = 16, or at 24 on the left side.
  EXPECT_EQ(right->score_paths[0].vertices[1], (Point{0, 16}));
  EXPECT_EQ(left->score_paths[0].vertices[1], (Point{0, 24}));

  // Flipped: along y = 0 whatever from's y, ticks up from it, no side read.
  auto low = built("{ linear_scale = { from = [10, 0], to = [60, 0], label_height = 3, flip = true } }");
  // Differs from low in the y of both ends and in naming a side, and neither may change the drawn
  // lines.
  auto high = built(
      "{ linear_scale = { from = [10, 30], to = [60, 30], label_height = 3, flip = true, side = 'left' } }");
  ASSERT_TRUE(low && high) << (low ? high.error().message : low.error().message);
  EXPECT_EQ(lines_of(*low), lines_of(*high));
  EXPECT_EQ(low->score_paths[0].vertices, (std::vector<Point>{{10, 0}, {10, 4}}));
  // The labels are mirrored, so they stand above the ticks between y 5 and 8.
  const auto& last = low->score_paths.back().vertices;
  // Label strokes follow the ticks in score_paths, so the last path belongs to a label. The 0.1
  // below 5 is slack for the stroke coordinates.
  for (Point p : last) EXPECT_GE(p.y, 4.9);
  // The drawn lines are equal but the edge marks are not: low's ends lie on the plate's bottom
  // edge, while high's, at y = 30, lie inside the plate.
  EXPECT_TRUE(low->edge_marks.size() == 1 && high->edge_marks.empty());

  // A flag has to be a real true or false; 1 is refused, not converted.
  auto bad = built("{ linear_scale = { from = [0, 0], to = [10, 0], label_height = 2, flip = 1 } }");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "expected true or false, got 1");
}

TEST(FaceMarkScales, AngularAndRay) {
  // No start or end angle is given, so the scale covers a half circle: 0 to 180 degrees makes 181
  // ticks.
  auto protractor = built("{ angular_scale = { radius = 40, tick_lengths = [4, 2.5, 1.5], label_height = 0 } }");
  ASSERT_TRUE(protractor) << protractor.error().message;
  // 181 degree ticks and the centre mark.
  EXPECT_EQ(std::count(protractor->score_tokens.begin(), protractor->score_tokens.end(), 0xFFFFFFFFu), 182);
  EXPECT_EQ(protractor->score_groups[0], "ticks");
  EXPECT_TRUE(protractor->edge_marks.empty());

  struct Case {
    const char* node;
    const char* message;
  };
  // Here too the keys are checked in turn, and the number 1 is no more accepted for
  // without_end_labels than it is for flip.
  for (Case c : {
           Case{"{ angular_scale = { tick_lengths = [4, 2, 1], label_height = 2 } }", "angular_scale has no radius"},
           Case{"{ angular_scale = { radius = 40, label_height = 2 } }", "angular_scale has no tick_lengths"},
           Case{"{ angular_scale = { radius = 40, tick_lengths = [4, 2], label_height = 2 } }",
                "tick_lengths are three lengths"},
           Case{"{ angular_scale = { radius = 40, tick_lengths = 4, label_height = 2 } }",
                "expected a list of numbers, got 4"},
           Case{"{ angular_scale = { radius = 40, tick_lengths = [4, 2, 1], label_height = 2, without_end_labels = 1 } }",
                "expected true or false, got 1"},
           Case{"{ ray_scale = { from = [0, 0], to = [1, 1], label_height = 2 } }", "ray_scale has no centre"},
           Case{"{ ray_scale = { centre = [0, 0], from = [0], to = [1, 1], label_height = 2 } }",
                "from is two numbers"},
       }) {
    auto made = built(c.node);
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }

  // A set square's hypotenuse from its right-angle corner; the edge is recorded.
  PartGeometry square("square", geometry::Polygon::create({{0, 0}, {100, 0}, {0, 100}}).value(), 3);
  // Seen from the corner at (0, 0), the ends of the hypotenuse are 90 degrees apart. One tick per
  // degree makes 91, so the bound of more than 92 paths needs further strokes besides the ticks.
  auto ray = built("{ ray_scale = { centre = [0, 0], from = [100, 0], to = [0, 100], label_height = 3 } }",
                   std::move(square));
  ASSERT_TRUE(ray) << ray.error().message;
  EXPECT_GT(ray->score_paths.size(), 92u);
  EXPECT_EQ(ray->engrave_contours.size(), 11u);
  ASSERT_EQ(ray->edge_marks.size(), 1u);
  // The recorded edge starts at the scale's from, so the direction given in the node is kept.
  EXPECT_EQ(ray->edge_marks[0].from, (Point{100, 0}));
}

TEST(FaceMarkDecoration, FieldAndPrefix) {
  struct Case {
    const char* node;
    const char* message;
  };
  // A prefix that is not a string counts as missing, whereas a field given as text may be
  // evaluated first: 'W' becomes 40 and fails as a number. A field is two corners, x0, y0, x1, y1,
  // unlike the region and keep_out of grid_lines.
  for (Case c : {
           Case{"{ decoration = { field = 'outline' } }", "decoration has no prefix"},
           Case{"{ decoration = { prefix = 3, field = 'outline' } }", "decoration has no prefix"},
           Case{"{ decoration = { prefix = ['A'], field = 'outline' } }", "decoration has no prefix"},
           Case{"{ decoration = { prefix = 'FACE_' } }", "decoration has no field"},
           Case{"{ decoration = { prefix = 'FACE_', field = [0, 0, 10] } }", "a field is x0, y0, x1, y1"},
           Case{"{ decoration = { prefix = 'FACE_', field = 'W' } }", "expected a list of numbers, got 40"},
       }) {
    auto made = built(c.node);
    ASSERT_FALSE(made) << c.node;
    EXPECT_EQ(made.error().message, c.message) << c.node;
  }
  // An empty field reads no setting and leaves the part as it came.
  auto keys = std::make_shared<ReadKeyRecord>();
  // The settings ask for a pattern, so an unchanged part can come just from the field, whose x0
  // and x1 are both 5. The test holds on to keys to see what was read. Nothing may be, not even
  // FACE_DECOR, which decorate_face itself reads before it gives up on a flat face.
  Settings settings(Settings::Map{{"FACE_DECOR", "pattern"}}, keys);
  auto empty = built("{ decoration = { prefix = 'FACE_', field = [5, 0, 5, 50] } }", test::plate(100, 50), settings);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(*empty, test::plate(100, 50));
  EXPECT_TRUE(keys->keys().empty());
}

TEST(FaceMarkSide, OnlyLiteralLeft) {
  // Just the exact text left gives the left side. A missing side, another case or a number means
  // right and raises no error.
  EXPECT_FALSE(scale_side_is_right(test::mark_of("{ linear_scale = { side = 'left' } }")));
  for (const char* node : {"{ linear_scale = {} }", "{ linear_scale = { side = 'Left' } }",
                           "{ linear_scale = { side = 'right' } }", "{ linear_scale = { side = 1 } }"}) {
    EXPECT_TRUE(scale_side_is_right(test::mark_of(node))) << node;
  }
}

}  // namespace
}  // namespace kolvo::mark
