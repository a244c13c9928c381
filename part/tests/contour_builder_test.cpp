/*
 * Exercises the building of closed contours from edges and arcs, the obround shapes, and the
 * adding of polygons and a back face to a part. A ContourBuilder is moved into each step and
 * handed back, and a bad step is recorded inside it, so a chain can run to its end and report the
 * failure at close. The obround and part helpers are tested apart from the builder.
 */
#include "part/contour_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kolvo::part {
namespace contour_builder_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

// Needs at least one point, since the first is read unconditionally as the start. The contour is
// left open for the caller to close.
ContourBuilder through(std::initializer_list<Point> points) {
  ContourBuilder builder(*points.begin());
  for (auto it = points.begin() + 1; it != points.end(); ++it) {
    builder = ContourBuilder::edge_to(std::move(builder), *it, EdgeArc::straight());
  }
  return builder;
}

TEST(ContourBuilder, EdgesAndClosing) {
  EXPECT_TRUE(ContourBuilder::close(through({{0, 0}, {1, 0}, {0, 1}})));
  EXPECT_EQ(ContourBuilder::close(through({{0, 0}, {1, 0}})).error().message,
            "a closed contour needs at least 3 vertices");
  EXPECT_EQ(ContourBuilder::close(through({{0, 0}, {1, 0}, {1, 1}, {0, 0}})).error().message,
            "zero-length closing edge — the last vertex (0, 0) is the same point as the start (0, 0)");
  // Points 1e-10 apart count as the same, while the 2e-9 step in the next check is a real edge, so
  // the tolerance lies between the two.
  EXPECT_EQ(ContourBuilder::close(through({{0, 0}, {1, 0}, {1, 1e-10}, {0, 1}})).error().message,
            "zero-length edge at (1, 0.0000000001) — the previous vertex is the same point");
  EXPECT_TRUE(ContourBuilder::close(through({{0, 0}, {1, 0}, {1, 2e-9}, {0, 1}})));
  // A new builder starts at the origin.
  ContourBuilder empty;
  // An edge to (0, 0) has zero length only if the builder already stands there, so the recorded
  // error proves the default start.
  empty = ContourBuilder::edge_to(std::move(empty), {0, 0}, EdgeArc::straight());
  EXPECT_TRUE(empty.error().has_value());
  // The first error sticks; later edges are ignored.
  ContourBuilder stuck = ContourBuilder::fail_with(through({{0, 0}, {1, 0}}), "first");
  stuck = ContourBuilder::fail_with(std::move(stuck), "second");
  stuck = ContourBuilder::edge_to(std::move(stuck), {5, 5}, EdgeArc::straight());
  // Only two vertices were accepted, yet the message is not the one about needing 3: a recorded
  // error takes precedence over the vertex count.
  EXPECT_EQ(ContourBuilder::close(std::move(stuck)).error().message, "first");
}

TEST(ContourBuilder, ArcsTakeTheShorterWay) {
  struct Case {
    Point end;
    bool clockwise;
  };
  for (Case c : {Case{{0, 10}, false}, Case{{0, -10}, true}}) {
    ContourBuilder builder = ContourBuilder::arc_to(ContourBuilder(Point{10, 0}), c.end, {0, 0});
    ASSERT_FALSE(builder.error());
    // Going back through the centre turns the arc into a sector. A quarter of radius 10 has area
    // 100 pi / 4 = 25 pi; the long way round would give 75 pi. The clockwise case has a negative
    // area, hence the abs below.
    auto ring = ContourBuilder::close(ContourBuilder::edge_to(std::move(builder), {0, 0}, EdgeArc::straight()));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->edge_arcs()[0].clockwise, c.clockwise);
    EXPECT_NEAR(std::abs(ring->signed_area()), 25 * std::numbers::pi, 1e-9);
  }
  ContourBuilder half = ContourBuilder::arc_to(ContourBuilder(Point{10, 0}), {-10, 0}, {0, 0});
  ASSERT_TRUE(half.error());
  EXPECT_EQ(*half.error(),
            "arc from (10, 0) to (-10, 0) about (0, 0) is exactly a semicircle — both directions are equally "
            "short; use the explicit clockwise overload instead");
  // An empty builder starts its arc at the origin.
  ContourBuilder from_origin = ContourBuilder::arc_to(ContourBuilder{}, {1, 1}, {1, 0});
  // The arc call itself must have put the start vertex in place, as no point was given before it.
  EXPECT_EQ(from_origin.vertices().front(), (Point{0, 0}));
}

TEST(Obround, CheckAndShape) {
  EXPECT_EQ(check_obround(0, 0, 5, 0).error().message, "height must be > 0, got 0.0");
  EXPECT_EQ(check_obround(0, 0, 5, 10).error().message, "a horizontal obround needs width >= height");
  auto circle = horizontal_obround(*check_obround(1, 2, 6, 6));
  ASSERT_TRUE(circle);
  EXPECT_NEAR(circle->signed_area(), 9 * std::numbers::pi, 1e-9);
  // The width includes the round ends: radius 6 / 2 = 3 and cap centres at 7 either side of the
  // middle, (20 - 6) / 2. The ring starts at the top left and runs clockwise, so edges 1 and 3 are
  // the caps and the area is negative, while the circle above came out positive.
  auto slot = horizontal_obround(*check_obround(0, 0, 20, 6));
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->vertices()[0], (Point{-7, 3}));
  EXPECT_EQ(slot->edge_arcs()[1].centre, (Point{7, 0}));
  EXPECT_EQ(slot->edge_arcs()[3].centre, (Point{-7, 0}));
  EXPECT_NEAR(slot->signed_area(), -(14 * 6 + 9 * std::numbers::pi), 1e-9);
}

TEST(AddPolygons, BatchesUnderOneGroup) {
  PartGeometry part("p", Polygon::rect(0, 0, 10, 10).value(), 3);
  PartGeometry same = add_polygons(part, {}, "vent", 0, 0);
  EXPECT_EQ(same, part);
  PartGeometry three = add_polygons(part,
                                    {Polygon::rect(1, 1, 1, 1).value(), Polygon::rect(3, 1, 1, 1).value(),
                                     Polygon::rect(5, 1, 1, 1).value()},
                                    "vent", 1, 2);
  // The three polygons share block token 1 instead of getting one each, and every list grows by
  // one entry per hole, which keeps the lists parallel.
  EXPECT_EQ(three.holes_groups, (std::vector<std::string>{"vent", "vent", "vent"}));
  EXPECT_EQ(three.block_tokens, (std::vector<std::uint8_t>{1, 1, 1}));
  EXPECT_EQ(three.glyph_tokens, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_TRUE(PartGeometry::validate(three));
  PartGeometry backed = with_back_face(three, std::make_unique<PartGeometry>(part));
  ASSERT_NE(backed.back, nullptr);
  // Passing null takes the back face off again.
  EXPECT_EQ(with_back_face(std::move(backed), nullptr).back, nullptr);
}

}  // namespace
}  // namespace kolvo::part
