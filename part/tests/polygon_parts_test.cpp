/*
 * Turns polygons by quarters, builds them from vertices with optional edge arcs, and compares them
 * bit by bit. The tests watch what a rebuilt polygon could lose: the kind of each edge, the empty
 * arc list of a plain ring, and the unfilled cache of a copy. Numeric equality and bit equality
 * are set against each other, since they disagree about signed zeros.
 */
#include "part/polygon_parts.h"

#include <gtest/gtest.h>

#include <limits>

namespace kolvo::part {
namespace polygon_parts_test {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Point;
using geometry::Polygon;

// The square sits off the origin, so a quarter turn moves it and cannot pass for a copy.
Polygon square() { return *Polygon::create({{1, 0}, {2, 0}, {2, 1}, {1, 1}}); }

TEST(TurnedQuarters, TurnsCounterClockwiseAndFourTurnsComeBack) {
  const Polygon p = square();
  auto one = turned_quarters(p, 1);
  ASSERT_TRUE(one.has_value());
  // Turning (1, 0) negates a zero. The comparison is numeric, so -0.0 and 0.0 would both pass
  // here.
  EXPECT_EQ(one->vertices().front(), (Point{-0.0, 1}));
  EXPECT_FALSE(one->has_arcs());
  // A ring without arcs must keep an empty list and not gain a list of straight entries.
  EXPECT_TRUE(one->edge_arcs().empty());
  auto four = turned_quarters(p, 4);
  ASSERT_TRUE(four.has_value());
  EXPECT_EQ(four->vertices(), p.vertices());
}

TEST(TurnedQuarters, ZeroTurnsCopiesWithoutComputingMeasures) {
  const Polygon p = square();
  // This precondition gives the later check its meaning: the copy's cache could be filled simply
  // because the source's was.
  ASSERT_FALSE(p.is_cache_filled());
  auto copy = turned_quarters(p, 0);
  ASSERT_TRUE(copy.has_value());
  EXPECT_FALSE(copy->is_cache_filled());
  EXPECT_TRUE(bit_equal(*copy, p));
}

TEST(TurnedQuarters, KeepsEachEdgeKindSoAChordStaysStraight) {
  // A half disc: an arc over the top, then a chord remembering the arc's centre.
  auto p = Polygon::with_arcs({{1, 0}, {-1, 0}},
                              {EdgeArc::arc({0, 0}, false), EdgeArc{{0, 0}, false, EdgeArcKind::Chord}});
  ASSERT_TRUE(p.has_value());
  auto turned = turned_quarters(*p, 1);
  ASSERT_TRUE(turned.has_value());
  ASSERT_EQ(turned->edge_arcs().size(), 2u);
  EXPECT_EQ(turned->edge_arcs()[0].kind, EdgeArcKind::Arc);
  EXPECT_EQ(turned->edge_arcs()[1].kind, EdgeArcKind::Chord);
  // If the chord became an arc about the same centre, the shape would be a full disc and the area
  // would double from pi / 2 to pi.
  EXPECT_NEAR(turned->signed_area(), p->signed_area(), 1e-12);
  EXPECT_NEAR(turned->bounds().min_x, -1, 1e-12);  // the arc now bulges to the left
}

TEST(PolygonFromParts, UsesTheConstructorThatFitsAndCarriesItsText) {
  auto plain = polygon_from_parts({{0, 0}, {1, 0}, {0, 1}}, std::nullopt);
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->edge_arcs().empty());
  // Two vertices are enough when one side is an arc. The empty braces make a default entry for the
  // other side, since one entry per vertex is needed.
  auto arcs = polygon_from_parts({{0, 0}, {1, 0}}, std::vector<EdgeArc>{EdgeArc::arc({0.5, 0}, false), {}});
  ASSERT_TRUE(arcs.has_value());
  EXPECT_TRUE(arcs->has_arcs());
  auto few = polygon_from_parts({{0, 0}}, std::nullopt);
  ASSERT_FALSE(few.has_value());
  // The factory's error must be passed on with its text, which names the minimum of two vertices.
  EXPECT_NE(few.error().message.find("2 vertices"), std::string::npos) << few.error().message;
  // One arc entry for three vertices is refused and not padded with straight sides.
  auto mismatch = polygon_from_parts({{0, 0}, {1, 0}, {0, 1}}, std::vector<EdgeArc>{EdgeArc::arc({0, 0}, false)});
  EXPECT_FALSE(mismatch.has_value());
}

TEST(BitEqual, ComparesBitPatternsWhileEqualityComparesNumbers) {
  auto make = [](std::vector<Point> v) { return *Polygon::create(std::move(v)); };
  struct Case {
    const char* what;
    Polygon a;
    Polygon b;
    bool bit_equal;
    bool numbers_equal;
  };
  // (polygons refuse NaN coordinates, so two NaNs never meet here)
  const Case cases[] = {
      {"same", make({{0, 0}, {1, 0}, {0, 1}}), make({{0, 0}, {1, 0}, {0, 1}}), true, true},
      {"-0 and +0", make({{0, 0}, {1, 0}, {0, 1}}), make({{-0.0, 0}, {1, 0}, {0, 1}}), false, true},
      {"lengths", make({{0, 0}, {1, 0}, {0, 1}}), make({{0, 0}, {1, 0}}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bit_equal(c.a, c.b), c.bit_equal) << c.what;
    EXPECT_EQ(c.a == c.b, c.numbers_equal) << c.what;
  }
  // Straight entries match whatever their payload; arcs need kind, direction and centre.
  auto arcs = [](EdgeArc second) {
    // The vertices and the first edge are fixed, so the second entry alone decides each comparison
    // below.
    return *Polygon::with_arcs({{1, 0}, {-1, 0}}, {EdgeArc::arc({0, 0}, false), second});
  };
  EXPECT_TRUE(bit_equal(arcs(EdgeArc{{5, 5}, true, EdgeArcKind::Straight}), arcs(EdgeArc::straight())));
  // Both entries have the same centre and flag, and the kind alone makes them differ.
  EXPECT_FALSE(bit_equal(arcs(EdgeArc{{0, 0}, false, EdgeArcKind::Chord}), arcs(EdgeArc::arc({0, 0}, false))));
  EXPECT_FALSE(bit_equal(arcs(EdgeArc::arc({0, 0}, true)), arcs(EdgeArc::arc({0, 0}, false))));
  // The sign of a zero counts in an arc's centre just as it does in a vertex.
  EXPECT_FALSE(bit_equal(arcs(EdgeArc::arc({-0.0, 0}, false)), arcs(EdgeArc::arc({0, 0}, false))));
}

}  // namespace
}  // namespace kolvo::part
