/*
 * Checks the outline builders by exact geometry: vertex order, which edges are arcs, arc centres
 * and signed area. The sign of the area gives the direction of a ring, positive for
 * counter-clockwise and negative for clockwise, so one area check covers both size and
 * orientation. Builders return a result that holds either a ring or an error message, and each
 * test asserts success before it reads the ring. The later tests cover multi-line stroke text, the
 * bounds of an art record and the parsing of anchor names.
 */
#include "mark/shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace kolvo::mark {
namespace shapes_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using mark_base::AnchorPoint;
using mark_base::ArtRecord;
using mark_base::parse_anchor_point;

// Counter-clockwise, so its rounded rings have positive area and arcs that are not clockwise.
const std::array<Point, 4> kSquare{Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}};

// Each corner is replaced by two tangent points, the one on its incoming edge first. Corner (0, 0)
// with radius 2 therefore gives (0, 2), then (2, 0), and the ring starts there rather than at the
// corner itself.
TEST(RoundedPolygon, SquareAtRadiusTwo) {
  const std::array<double, 4> radii{2, 2, 2, 2};
  auto ring = rounded_polygon(kSquare, radii);
  ASSERT_TRUE(ring) << ring.error().message;
  const std::vector<Point> expected{{0, 2}, {2, 0}, {8, 0}, {10, 2}, {10, 8}, {8, 10}, {2, 10}, {0, 8}};
  ASSERT_EQ(ring->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(ring->vertices()[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(ring->vertices()[i].y, expected[i].y, 1e-12) << i;
    // Edge i leaves vertex i, so even edges are the corner arcs and odd ones are what is left of
    // the sides, 10 - 2 - 2 = 6 long.
    EXPECT_EQ(ring->edge_arcs()[i].is_arc(), i % 2 == 0) << i;
    if (i % 2 == 0) {
      EXPECT_FALSE(ring->edge_arcs()[i].clockwise) << i;
    }
  }
  EXPECT_NEAR(ring->edge_arcs()[0].centre.x, 2, 1e-12);
  EXPECT_NEAR(ring->edge_arcs()[0].centre.y, 2, 1e-12);
  // A rounded corner loses r² - πr²/4, so four lose (4 - π)r². Here that is about 3.43, leaving
  // 96.57.
  EXPECT_NEAR(ring->signed_area(), 100 - (4 - std::numbers::pi) * 4, 1e-9);
}

// Neighbouring corners share an edge of length 10, so each may take at most 5 of it and the radius
// 100 becomes 5.
TEST(RoundedPolygon, OversizedRadiusIsCutBackToHalfTheEdges) {
  const std::array<double, 4> radii{100, 100, 100, 100};
  auto ring = rounded_polygon(kSquare, radii);
  ASSERT_TRUE(ring);
  // The tangent points of neighbouring corners meet at each edge's midpoint
  // and are kept once: four quarter arcs, no zero-length edge between them.
  const std::vector<Point> expected{{0, 5}, {5, 0}, {10, 5}, {5, 10}};
  ASSERT_EQ(ring->size(), expected.size());
  for (std::size_t i = 0; i < ring->size(); ++i) {
    EXPECT_NEAR(ring->vertices()[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(ring->vertices()[i].y, expected[i].y, 1e-12) << i;
    ASSERT_TRUE(ring->edge_arcs()[i].is_arc()) << i;
    EXPECT_NEAR(ring->edge_arcs()[i].centre.x, 5, 1e-12);
    EXPECT_NEAR(ring->edge_arcs()[i].centre.y, 5, 1e-12);
  }
  EXPECT_NEAR(ring->signed_area(), 25 * std::numbers::pi, 1e-9);  // a full circle
}

TEST(RoundedPolygon, SharpCornersAndErrors) {
  const std::array<Point, 3> collinear{Point{0, 0}, Point{5, 0}, Point{10, 0}};
  const std::array<Point, 3> triangle{Point{0, 0}, Point{10, 0}, Point{0, 10}};
  // Zero and negative radii both mean a sharp corner, so the triangle keeps two single points and
  // gets two tangent points at (10, 0): four in all.
  const std::array<double, 3> radii{0, 1, -1};
  auto flat = rounded_polygon(collinear, std::array<double, 3>{0, 3, 0});
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->size(), 3u);  // the straight corner stays sharp
  auto sharp = rounded_polygon(triangle, radii);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(sharp->size(), 4u);  // only the corner with radius 1 is rounded
  // A clockwise ring keeps its orientation: convex corners turn right.
  const std::array<Point, 3> clockwise{Point{0, 0}, Point{0, 10}, Point{10, 0}};
  auto cw = rounded_polygon(clockwise, std::array<double, 3>{1, 1, 1});
  ASSERT_TRUE(cw);
  EXPECT_LT(cw->signed_area(), 0);
  EXPECT_TRUE(cw->edge_arcs()[0].clockwise);

  auto mismatch = rounded_polygon(triangle, std::array<double, 2>{1, 1});
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message, "points and radii must be the same length");
  // The two lengths match here, so the call gets past the length check and reaches the vertex
  // count check.
  auto few = rounded_polygon(std::array<Point, 2>{Point{0, 0}, Point{1, 0}}, std::array<double, 2>{1, 1});
  ASSERT_FALSE(few);
  EXPECT_EQ(few.error().message, "a polygon needs at least 3 vertices, got 2");
}

// The rectangle's five cases: plain at radius 0 or below, rounded from the
// (x, y) corner on, clamped to half the shorter side, flat, and mirrored.
TEST(RoundedRect, CornersClampFlatAndMirror) {
  for (double r : {0.0, -3.0}) {
    auto plain = rounded_rect(1, 2, 40, 20, r);
    ASSERT_TRUE(plain) << plain.error().message;
    // Compared exactly: without rounding the corners are plain sums, starting at (x, y) and going
    // along the width first.
    EXPECT_EQ(plain->vertices(), (std::vector<Point>{{1, 2}, {41, 2}, {41, 22}, {1, 22}}));
    EXPECT_FALSE(plain->has_arcs());
  }

  auto rounded = rounded_rect(1, 2, 40, 20, 5);
  ASSERT_TRUE(rounded) << rounded.error().message;
  ASSERT_EQ(rounded->size(), 8u);
  EXPECT_NEAR(rounded->vertices()[0].y, 7, 1e-12);
  EXPECT_NEAR(rounded->vertices()[1].x, 6, 1e-12);
  EXPECT_EQ(rounded->vertices()[0].x, 1);
  EXPECT_EQ(rounded->vertices()[1].y, 2);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(rounded->edge_arcs()[i].is_arc(), i % 2 == 0) << i;
  EXPECT_NEAR(rounded->edge_arcs()[0].centre.x, 6, 1e-12);
  EXPECT_NEAR(rounded->edge_arcs()[0].centre.y, 7, 1e-12);
  EXPECT_FALSE(rounded->edge_arcs()[0].clockwise);
  EXPECT_NEAR(rounded->signed_area(), 800 - (4 - std::numbers::pi) * 25, 1e-9);

  // Radius 15 on a 20 high rectangle rounds with 10: the arcs of each short
  // side meet at its middle, where one point is kept (no zero-length edge).
  auto clamped = rounded_rect(0, 0, 40, 20, 15);
  ASSERT_TRUE(clamped) << clamped.error().message;
  const std::vector<Point> clamped_points{{0, 10}, {10, 0}, {30, 0}, {40, 10}, {30, 20}, {10, 20}};
  ASSERT_EQ(clamped->size(), clamped_points.size());
  for (std::size_t i = 0; i < clamped_points.size(); ++i) {
    EXPECT_NEAR(clamped->vertices()[i].x, clamped_points[i].x, 1e-12) << i;
    EXPECT_NEAR(clamped->vertices()[i].y, clamped_points[i].y, 1e-12) << i;
    // Edges 1 and 4 are the straight parts of the long sides, 40 - 2 * 10 = 20 long. Edges 2 and 3
    // are the two quarter arcs of the right end and share the centre (30, 10).
    EXPECT_EQ(clamped->edge_arcs()[i].is_arc(), i != 1 && i != 4) << i;
  }
  EXPECT_NEAR(clamped->edge_arcs()[2].centre.y, 10, 1e-12);
  EXPECT_NEAR(clamped->edge_arcs()[3].centre.y, 10, 1e-12);
  EXPECT_NEAR(clamped->signed_area(), 800 - (4 - std::numbers::pi) * 100, 1e-9);

  // Half the shorter side is 0, so the radius clamps to 0. The result is a valid ring of four
  // points with no area, not an error.
  auto flat = rounded_rect(0, 0, 0, 20, 5);
  ASSERT_TRUE(flat) << flat.error().message;
  EXPECT_EQ(flat->size(), 4u);
  EXPECT_FALSE(flat->has_arcs());
  EXPECT_EQ(flat->signed_area(), 0.0);

  // A negative width runs the ring from x = 0 to x = -40, which reverses its direction: the area
  // turns negative and the arcs clockwise.
  auto mirrored = rounded_rect(0, 0, -40, 20, 5);
  ASSERT_TRUE(mirrored) << mirrored.error().message;
  ASSERT_EQ(mirrored->size(), 8u);
  EXPECT_NEAR(mirrored->signed_area(), -(800 - (4 - std::numbers::pi) * 25), 1e-9);
  for (std::size_t i = 0; i < 8; i += 2) EXPECT_TRUE(mirrored->edge_arcs()[i].clockwise) << i;
  EXPECT_NEAR(mirrored->edge_arcs()[0].centre.x, -5, 1e-12);
  EXPECT_NEAR(mirrored->edge_arcs()[0].centre.y, 5, 1e-12);
}

TEST(RoundedBoxShape, TurnsIntoStadiumAndCircle) {
  auto rect = rounded_box_shape(0, 0, 20, 10, 4.99);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->size(), 8u);
  EXPECT_NEAR(rect->signed_area(), 200 - (4 - std::numbers::pi) * 4.99 * 4.99, 1e-9);
  // A radius within a millionth of half the height already counts as half, while 4.99 above still
  // gives a rounded rectangle. The stadium has four vertices and runs clockwise, opposite to the
  // rectangle, so callers can't assume one direction across this switch.
  for (double r : {4.999999, 5.0}) {
    auto stadium = rounded_box_shape(0, 0, 20, 10, r);
    ASSERT_TRUE(stadium);
    EXPECT_EQ(stadium->size(), 4u);
    EXPECT_NEAR(stadium->signed_area(), -(100 + 25 * std::numbers::pi), 1e-9);
    EXPECT_NEAR(stadium->bounds().min_x, 0, 1e-12);
    EXPECT_NEAR(stadium->bounds().max_y, 10, 1e-12);
  }
  // The area matches radius 5 to 1e-9. Using 5 - 1e-6 as given would miss by about 3e-5, so the
  // radius is taken from the box. Unlike the stadium, this circle has positive area.
  auto circle = rounded_box_shape(0, 0, 10, 10, 5 - 1e-6);
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle->signed_area(), 25 * std::numbers::pi, 1e-9);
  EXPECT_NEAR(circle->bounds().min_x, 0, 1e-12);
  auto nothing = rounded_box_shape(0, 0, 0, 0, 0);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().message, "invalid argument: radius must be > 0, got 0.0");
}

TEST(ObroundAnyOrientation, UprightWhenTaller) {
  auto upright = obround_any_orientation(6, 20);
  ASSERT_TRUE(upright);
  const auto box = upright->bounds();
  EXPECT_NEAR(box.min_x, 0, 1e-12);
  EXPECT_NEAR(box.max_x, 6, 1e-12);
  EXPECT_NEAR(box.min_y, 0, 1e-12);
  EXPECT_NEAR(box.max_y, 20, 1e-12);
  // The end radius is 3, half the width, which leaves a straight part of 20 - 6 = 14. The end
  // centres therefore lie at y = 3 and y = 17.
  EXPECT_NEAR(upright->signed_area(), -(6 * 14 + 9 * std::numbers::pi), 1e-9);
  bool has_end_at_3 = false, has_end_at_17 = false;
  for (const EdgeArc& arc : upright->edge_arcs()) {
    if (!arc.is_arc()) continue;
    has_end_at_3 = has_end_at_3 || std::abs(arc.centre.y - 3) < 1e-12;
    has_end_at_17 = has_end_at_17 || std::abs(arc.centre.y - 17) < 1e-12;
  }
  EXPECT_TRUE(has_end_at_3 && has_end_at_17);
  // A square box's circle runs the stadium's way too, as every caller that
  // reverses the ring for an outline needs.
  for (const auto& [w, h] : {std::pair{10.0, 10.0}, std::pair{10.0, 10.0 + 1e-12}, std::pair{10.0 + 1e-12, 10.0}}) {
    auto round = obround_any_orientation(w, h);
    ASSERT_TRUE(round) << w << " x " << h;
    EXPECT_NEAR(round->signed_area(), -25 * std::numbers::pi, 1e-9) << w << " x " << h;
    EXPECT_NEAR(round->bounds().min_x, 0, 1e-9);
    EXPECT_NEAR(round->bounds().max_y, 10, 1e-9);
  }
  auto flat = obround_any_orientation(6, 0);
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error().message, "height must be > 0, got 0.0");
}

TEST(StrokeTextLines, DropsAndHeight) {
  StrokeTextBlock block{{"AB", "C", "D"}, {false, true, false}, 4};
  // 19.6 is the 14 between the first and last baselines, checked below, plus 4 * 1.4 = 5.6. An
  // empty block still reports that 5.6.
  EXPECT_EQ(stroke_text_lines_height(block), (std::pair<std::size_t, double>{2, 19.6}));
  EXPECT_EQ(stroke_text_lines_height(StrokeTextBlock{{}, {}, 4}).second, 4 * 1.4);

  // The block is centred on x = 50 and hangs down from y = 100, with y growing upward.
  ArtRecord art = stroke_text_lines(block, 50, 100).value();
  auto box = paths_bounds(art).value();
  EXPECT_NEAR(box.max_y, 100, 0.5);        // first cap line
  EXPECT_NEAR(box.min_y, 100 - 14 - 4, 0.5);  // last baseline
  EXPECT_NEAR((box.min_x + box.max_x) / 2, 50, 1.0);
  // Lines never share a token.
  EXPECT_GT(art.path_tokens.back(), art.path_tokens.front());
}

// The lines of a block are one text: many lines each within the bound are
// refused together once their points pass it.
TEST(StrokeTextLines, TheLinesTogetherAreBoundedAsOneText) {
  // 400 lines of 400 glyphs make 160,000 glyphs, so a little over three points per glyph passes
  // the limit. The flag list is left empty although there are lines.
  const StrokeTextBlock block{std::vector<std::string>(400, std::string(400, 'W')), {}, 4};
  const Result<ArtRecord> art = stroke_text_lines(block, 0, 0);
  ASSERT_FALSE(art);
  EXPECT_EQ(art.error().message, "the text draws more than 500000 points, the most one text may draw; shorten it");
}

TEST(PathsBounds, CountsVerticesAndPolygons) {
  EXPECT_FALSE(paths_bounds(ArtRecord{}).has_value());
  ArtRecord art;
  art.areas = {Polygon::rect(1, 2, 3, 4).value()};
  art.area_tokens = {-1};
  // The area is given as x, y, width and height, but the bounds hold the minimum and maximum
  // corners: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(paths_bounds(art), (geometry::Rect{1, 2, 4, 6}));
  // A NaN coordinate must show in the bounds. Comparisons with NaN are false, so a plain minimum
  // or maximum could drop it silently and return a box that looks valid.
  art.paths = {{{{-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}}, {}}};
  auto box = paths_bounds(art).value();
  EXPECT_TRUE(std::isnan(box.max_x));
  EXPECT_EQ(box.min_y, 0);
}

TEST(ParseAnchorPoint, NamesCaseAndRefusals) {
  struct Case {
    const char* text;
    AnchorPoint want;
  };
  // Letter case is ignored, but the underscore is required and spaces are not trimmed. Text that
  // doesn't match yields Unknown, which callers have to check for.
  for (Case c : {Case{"center", AnchorPoint::Center}, Case{"Top_Left", AnchorPoint::TopLeft},
                 Case{"BOTTOM_RIGHT", AnchorPoint::BottomRight}, Case{"middle_right", AnchorPoint::MiddleRight},
                 Case{"top-left", AnchorPoint::Unknown}, Case{" center", AnchorPoint::Unknown},
                 Case{"", AnchorPoint::Unknown}}) {
    EXPECT_EQ(parse_anchor_point(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace kolvo::mark
