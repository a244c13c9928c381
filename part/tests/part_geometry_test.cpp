/*
 * Moves, turns, clones and validates whole part records, and checks that nothing in a record is
 * left behind. Most tests start from one fixture with an entry in each geometry list, apply
 * turned, placed or clone, and compare coordinates worked out by hand. The transforms validate
 * first and return a result that holds either the new record or an error, so tests that expect a
 * failure assert it before they read the message. A back face is a complete record of its own, and
 * it is validated, cloned and turned along with the front. Arcs get separate tests because their
 * centres and kinds must follow the vertices.
 */
#include "part/part_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "part/polygon_moves.h"

namespace kolvo::part {
namespace part_geometry_test {

using geometry::EdgeArc;
using geometry::EdgeArcKind;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }

// A piece with one of everything, so that a transform that forgets a list shows.
PartGeometry full_piece() {
  PartGeometry piece("side", rect(10, 20, 50, 30), 3.0);
  piece.holes.push_back(rect(20, 25, 5, 5));
  piece.holes_groups.push_back("window");
  piece.block_tokens.push_back(1);
  piece.glyph_tokens.push_back(0);
  piece.engrave_contours.push_back(rect(30, 30, 2, 2));
  piece.fill_areas.push_back(rect(40, 30, 2, 2));
  piece.fill_groups.push_back("text");
  piece.fill_tokens.push_back(7);
  piece.windows.push_back(rect(20, 25, 5, 5));
  Path score = path_from_points({{12, 22}, {18, 22}});
  // The path has an arcs entry for each of its two points. Replacing the second gives the
  // transforms an arc centre to move besides the vertices.
  score.arcs[1] = EdgeArc::arc({15, 22}, true);
  piece.score_paths.push_back(score);
  piece.score_groups.push_back("score");
  piece.score_tokens.push_back(3);
  piece.pockets.push_back(Pocket{std::nullopt, rect(50, 40, 4, 4), 1.5, true, false});
  piece.edge_marks.push_back(EdgeMark{{10, 20}, {60, 20}, true, false});
  piece.tab_points.push_back({60, 35});
  // These two values differ from the initial 0.0 and 2, so a transform that builds a fresh record
  // and forgets to copy them is noticed.
  piece.press = 0.2;
  piece.orientation = 1;
  return piece;
}

TEST(PartGeometry, NewRecordHasTheInitialState) {
  PartGeometry piece("lid", rect(0, 0, 10, 10), 3.0);
  EXPECT_TRUE(piece.holes.empty());
  EXPECT_TRUE(piece.edge_marks.empty());
  // A null back means the piece has no back face.
  EXPECT_EQ(piece.back, nullptr);
  EXPECT_EQ(piece.press, 0.0);
  EXPECT_TRUE(piece.cut);
  EXPECT_EQ(piece.orientation, 2);
}

TEST(PartGeometry, CloneIsDeepIncludingTheBackFace) {
  PartGeometry piece = full_piece();
  piece.back = std::make_unique<PartGeometry>(full_piece());
  PartGeometry copy = piece.clone();
  // The two back pointers differ, as checked below, so this equality has to compare the back
  // records themselves and not their addresses.
  EXPECT_EQ(copy, piece);
  ASSERT_NE(copy.back, nullptr);
  EXPECT_NE(copy.back.get(), piece.back.get());
  // Changing the source after the clone shows sharing: a shallow copy would now report "changed"
  // and no holes.
  piece.back->name = "changed";
  piece.holes.clear();
  EXPECT_EQ(copy.back->name, "side");
  EXPECT_EQ(copy.holes.size(), 1u);
}

TEST(PartGeometry, ValidationCatchesEveryListOutOfStep) {
  using Breaker = void (*)(PartGeometry&);
  // Each entry puts one parallel list out of step by a single element, some too long and some too
  // short. The lambdas capture nothing, which is what lets them convert to plain function
  // pointers.
  const Breaker breakers[] = {
      [](PartGeometry& g) { g.holes_groups.push_back("extra"); },
      [](PartGeometry& g) { g.block_tokens.push_back(0); },
      [](PartGeometry& g) { g.glyph_tokens.pop_back(); },
      [](PartGeometry& g) { g.fill_groups.push_back("x"); },
      [](PartGeometry& g) { g.fill_tokens.push_back(1); },
      [](PartGeometry& g) { g.score_groups.pop_back(); },
      [](PartGeometry& g) { g.score_tokens.push_back(1); },
  };
  for (Breaker breaker : breakers) {
    // A fresh piece for each round keeps the faults from adding up, so a failure belongs to one
    // list.
    PartGeometry piece = full_piece();
    breaker(piece);
    // Cloning does not validate; every transform does.
    EXPECT_EQ(piece.clone(), piece);
    // The turn count is 1 because turned(0) skips validation. placed validates even when its turn
    // count is 0.
    for (auto result : {piece.turned(1), piece.placed({0, 0, 0, 0}), PartGeometry::validate(piece.clone())}) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message, "block/glyph tokens must be parallel to their geometry");
    }
  }
}

TEST(PartGeometry, PressMustNotBeNegative) {
  struct Case {
    double press;
    const char* error;  // null: passes
  };
  // NaN needs its own row because press < 0 is false for it, so a plain comparison would let it
  // through. Negative zero compares equal to zero and passes.
  const Case cases[] = {
      {-0.5, "a part's press must not be negative, got -0.5"},
      {std::nan(""), "a part's press must not be negative, got NaN"},
      {0.0, nullptr},
      {-0.0, nullptr},
  };
  for (const Case& c : cases) {
    PartGeometry piece = full_piece();
    piece.press = c.press;
    auto result = piece.turned(1);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << c.press;
    } else {
      // The assertion leaves the test if the call succeeded, since there would be no error to read
      // on the next line.
      ASSERT_FALSE(result.has_value()) << c.press;
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

TEST(PartGeometry, FaultyBackFailsTheWholeRecord) {
  PartGeometry piece = full_piece();
  piece.back = std::make_unique<PartGeometry>(full_piece());
  // The front stays valid, so the error can come from nowhere but the back record. The message is
  // the same as for a faulty front and does not say which face it means.
  piece.back->fill_groups.push_back("stray");
  auto result = piece.turned(1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "block/glyph tokens must be parallel to their geometry");
}

TEST(PartGeometry, QuarterTurnMapsEveryCoordinate) {
  PartGeometry piece = full_piece();
  piece.back = std::make_unique<PartGeometry>(full_piece());
  const PartGeometry before = piece.clone();
  PartGeometry turned = piece.turned(1).value();
  // A counter-clockwise quarter turn about the origin: (10, 20) becomes (-20, 10). It swaps and
  // negates without rounding, so the comparisons can be exact.
  auto turn = [](Point p) { return Point{-p.y, p.x}; };
  // Vertex i of the input stays vertex i of the result. Code that pairs edge arcs with vertices by
  // index relies on this order.
  EXPECT_EQ(turned.outline.vertices()[0], turn(piece.outline.vertices()[0]));
  EXPECT_EQ(turned.holes[0].vertices()[2], turn(piece.holes[0].vertices()[2]));
  EXPECT_EQ(turned.engrave_contours[0].vertices()[1], turn(piece.engrave_contours[0].vertices()[1]));
  EXPECT_EQ(turned.fill_areas[0].vertices()[3], turn(piece.fill_areas[0].vertices()[3]));
  EXPECT_EQ(turned.windows[0].vertices()[0], turn(piece.windows[0].vertices()[0]));
  EXPECT_EQ(turned.score_paths[0].vertices[1], turn(piece.score_paths[0].vertices[1]));
  EXPECT_EQ(turned.pockets[0].region.vertices()[0], turn(piece.pockets[0].region.vertices()[0]));
  EXPECT_EQ(turned.edge_marks[0].from, turn(piece.edge_marks[0].from));
  EXPECT_EQ(turned.edge_marks[0].to, turn(piece.edge_marks[0].to));
  EXPECT_EQ(turned.tab_points[0], turn(piece.tab_points[0]));
  // The back turns in the same direction as the front and is not mirrored.
  EXPECT_EQ(turned.back->outline.vertices()[0], turn(piece.back->outline.vertices()[0]));
  // Everything that is not a coordinate is carried over untouched.
  EXPECT_EQ(turned.holes_groups, piece.holes_groups);
  EXPECT_EQ(turned.fill_tokens, piece.fill_tokens);
  EXPECT_EQ(turned.score_tokens, piece.score_tokens);
  EXPECT_EQ(turned.pockets[0].depth, 1.5);
  EXPECT_TRUE(turned.edge_marks[0].tab);
  EXPECT_EQ(turned.thickness, 3.0);
  EXPECT_EQ(turned.press, 0.2);
  EXPECT_EQ(turned.orientation, 1);
  // The input is untouched.
  EXPECT_EQ(piece, before);
}

TEST(PartGeometry, TurnCountsAreNotReduced) {
  PartGeometry piece = full_piece();
  // Zero turns is a plain copy and skips validation.
  piece.fill_groups.push_back("stray");
  // The stray group would make turned(1) fail. With zero turns the faulty record comes back equal
  // to the input.
  EXPECT_EQ(piece.turned(0).value(), piece);

  PartGeometry sound = full_piece();
  PartGeometry half = sound.turned(2).value();
  for (std::size_t i = 0; i < sound.outline.size(); ++i) {
    Point p = sound.outline.vertices()[i];
    // Two turns negate both coordinates, so (10, 20) ends at (-10, -20).
    EXPECT_EQ(half.outline.vertices()[i], (Point{-p.x, -p.y}));
  }
  // Counts above 3 are accepted. The corner (10, 20) goes through (-20, 10), (-10, -20) and (20,
  // -10) back to itself after four turns, so five give the same record as one.
  EXPECT_EQ(sound.turned(5).value(), sound.turned(1).value());
  EXPECT_EQ(sound.turned(4).value().outline, sound.outline);
}

TEST(PartGeometry, PlacingPutsTheTurnedBoxAtThePoint) {
  // Box (10, 20)-(60, 50); one turn makes it (-50, 10)-(-20, 60).
  PartGeometry piece = full_piece();
  PartGeometry turned = piece.turned(1).value();
  EXPECT_EQ(turned.outline.bounds(), (geometry::Rect{-50, 10, -20, 60}));
  // The turn comes first, and then the turned box's lower left corner goes to (100, 100). From
  // (-50, 10) that is a move by (150, 90). Taking the corner before the turn would give a
  // different move.
  PartGeometry placed = piece.placed({100, 100, 7, 1}).value();
  EXPECT_EQ(placed.outline.bounds(), (geometry::Rect{100, 100, 130, 150}));
  // The rest moves with the outline: the tab point (60, 35) turns to (-35, 60)
  // and moves by (150, 90).
  EXPECT_EQ(placed.tab_points[0], (Point{115, 150}));
  // The start (10, 20) turns to (-20, 10) and then moves by (150, 90).
  EXPECT_EQ(placed.edge_marks[0].from, (Point{130, 100}));

  PartGeometry unturned = piece.placed({0, 0, 0, 0}).value();
  // Without a turn the move is (-10, -20), and the hole at (20, 25) follows to (10, 5).
  EXPECT_EQ(unturned.outline.bounds(), (geometry::Rect{0, 0, 50, 30}));
  EXPECT_EQ(unturned.holes[0].bounds(), (geometry::Rect{10, 5, 15, 10}));
}

TEST(PartGeometry, ArcsSurviveEveryMove) {
  // A half disc: a straight diameter and a counter-clockwise arc back under
  // it; a chord edge on a second ring.
  Polygon half_disc =
      Polygon::with_arcs({{1, 0}, {-1, 0}}, {EdgeArc::straight(), EdgeArc::arc({0, 0}, false)}).value();
  Polygon chorded = Polygon::with_arcs({{0, 0}, {2, 0}, {2, 2}},
                                       {EdgeArc{{1, -5}, true, EdgeArcKind::Chord}, EdgeArc::straight(),
                                        EdgeArc::straight()})
                        .value();
  PartGeometry piece("disc", half_disc, 3.0);
  piece.engrave_contours.push_back(chorded);
  PartGeometry moved = piece.placed({10, 10, 0, 1}).value();

  // Edge entries keep their index, so entry 1 is still the arc. A rotation does not change an
  // arc's sense, unlike a mirror, so the flag stays false.
  const EdgeArc& arc = moved.outline.edge_arcs()[1];
  EXPECT_EQ(arc.kind, EdgeArcKind::Arc);
  EXPECT_FALSE(arc.clockwise);
  // Turned, the half disc lies right of the y axis, box (0, -1)-(1, 1), so the
  // move is (10, 11); the centre (0, 0) turns onto itself.
  EXPECT_EQ(arc.centre, (Point{10, 11}));
  EXPECT_EQ(moved.outline.edge_arcs()[0].kind, EdgeArcKind::Straight);
  // The turned vertices all lie on x = 0, so the box gets its width from the arc's bulge. Bounds
  // taken from the vertices alone would end at x = 10.
  EXPECT_EQ(moved.outline.bounds(), (geometry::Rect{10, 10, 11, 12}));

  // A chord stays a straight edge.
  const EdgeArc& chord = moved.engrave_contours[0].edge_arcs()[0];
  EXPECT_EQ(chord.kind, EdgeArcKind::Chord);
  EXPECT_TRUE(chord.clockwise);
  // A chord is drawn straight but remembers a centre, and that must move too: (1, -5) turns to (5,
  // 1) and then moves by (10, 11).
  EXPECT_EQ(chord.centre, (Point{5 + 10, 1 + 11}));
  // Chord entries do not count as arcs here, even though they carry a centre and a direction.
  EXPECT_FALSE(moved.engrave_contours[0].has_arcs());
}

TEST(PartGeometry, PathArcEntriesMoveWithThePath) {
  Path path = path_from_points({{0, 0}, {1, 0}, {2, 0}});
  path.arcs[1] = EdgeArc::arc({1.5, 1}, true);
  Path turned = rotated_quarter_path(path);
  EXPECT_EQ(turned.vertices[1], (Point{0, 1}));
  EXPECT_EQ(turned.arcs[0], EdgeArc::straight());
  // The centre (1.5, 1) turns like a vertex, to (-1, 1.5), and the clockwise flag is kept.
  EXPECT_EQ(turned.arcs[1], EdgeArc::arc({-1, 1.5}, true));
  Path moved = translated_path(path, 2, 3);
  // The move (2, 3) is added to the centre as well as to the vertices, otherwise the arc would no
  // longer fit its ends.
  EXPECT_EQ(moved.arcs[1], EdgeArc::arc({3.5, 4}, true));
  EXPECT_EQ(moved.vertices[2], (Point{4, 3}));

  EXPECT_TRUE(path_from_points({}).vertices.empty());
  EXPECT_TRUE(path_from_points({}).arcs.empty());
}

TEST(PartGeometry, FailingPolygonMapEndsTheMapping) {
  PartGeometry piece = full_piece();
  int calls = 0;
  // The polygon callback can fail, while the path and point callbacks return plain values. The
  // piece holds six polygons, counting the outline and the pocket region, so refusing the third
  // stops the mapping partway, and the callback's own error text must come out unchanged.
  auto result = piece.map_points(
      [&calls](const Polygon& p) -> Result<Polygon> {
        if (++calls == 3) return fail("invalid argument: refused");
        return p;
      },
      [](const Path& p) { return p; }, [](Point p) { return p; });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "invalid argument: refused");
}

TEST(PartGeometry, EmptyListsStayEmpty) {
  PartGeometry piece("plain", rect(0, 0, 5, 5), 6.0);
  PartGeometry turned = piece.turned(3).value();
  EXPECT_TRUE(turned.holes.empty() && turned.score_paths.empty() && turned.pockets.empty() &&
              turned.tab_points.empty() && turned.back == nullptr);
  // Three turns map (x, y) to (y, -x), which puts the 5 by 5 square below the x axis.
  EXPECT_EQ(turned.outline.bounds(), (geometry::Rect{0, -5, 5, 0}));
}

}  // namespace
}  // namespace kolvo::part
