/*
 * Mirrors paths, rings and whole pieces about an axis, as needed when a piece is turned over. The
 * main fixture fills the lists of a piece, turned_over_face maps it about a vertical line, and the
 * tests compare the cut geometry, which moves, with the art, which does not. Mirroring twice about
 * the same axis has to give the input back, so several tests use that as a check on the whole
 * record. A ring must also stay counter-clockwise, which a bare reflection would not achieve.
 */
#include "part/part_faces.h"

#include <gtest/gtest.h>

namespace kolvo::part {
namespace part_faces_test {

using geometry::Point;
using geometry::Polygon;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }

// Group and token lists get one entry to go with each one-entry geometry list, because the record
// check fails a piece whose parallel lists differ in length. Keep them in step when adding
// geometry here.
PartGeometry engraved_piece() {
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
  piece.score_paths.push_back(path_from_points({{12, 22}, {18, 22}}));
  piece.score_groups.push_back("score");
  piece.score_tokens.push_back(3);
  // The two pockets differ in side and in countersink, so the flip is seen in both directions and
  // a lost or swapped countersink shows.
  piece.pockets.push_back(Pocket{std::nullopt, rect(50, 40, 4, 4), 1.5, true, false});
  piece.pockets.push_back(Pocket{0.5, rect(44, 40, 4, 4), 1.0, false, true});
  piece.edge_marks.push_back(EdgeMark{{10, 20}, {60, 20}, true, false});
  piece.tab_points.push_back({60, 35});
  return piece;
}

TEST(MirroredPath, KeepsItsDirectionInvertsArcsAndUndoesItself) {
  const geometry::Path path{{{0, 0}, {2, 0}}, {geometry::EdgeArc::arc({1, 0}, true), geometry::EdgeArc::straight()}};
  const geometry::Path mirrored = mirrored_path(path, 3);
  // Mirroring about x = 3 maps x to 6 - x, so 0 becomes 6 and 2 becomes 4. The vertices keep their
  // order.
  EXPECT_EQ(mirrored.vertices[0], (Point{6, 0}));
  EXPECT_EQ(mirrored.vertices[1], (Point{4, 0}));
  EXPECT_EQ(mirrored.arcs[0].centre, (Point{5, 0}));
  // A reflected arc walked in the same vertex order turns the other way, so the flag has to be
  // inverted with the centre or the arc would bulge to the wrong side.
  EXPECT_FALSE(mirrored.arcs[0].clockwise);
  EXPECT_EQ(mirrored_path(mirrored, 3), path);
}

TEST(TurnedOverFace, MirrorsTheCutKeepsTheArtAndFlipsPockets) {
  const PartGeometry piece = engraved_piece();
  auto turned = turned_over_face(piece, 0);
  ASSERT_TRUE(turned) << turned.error().message;
  // The axis is x = 0, so x changes sign and y stays: 10 to 60 becomes -60 to -10.
  EXPECT_EQ(turned->outline.bounds(), (geometry::Rect{-60, 20, -10, 50}));
  // Reflection alone would make the area negative. A positive sign shows that the vertex order was
  // reversed as well.
  EXPECT_GT(turned->outline.signed_area(), 0);  // still counter-clockwise
  EXPECT_EQ(turned->holes[0].bounds(), (geometry::Rect{-25, 25, -20, 30}));
  EXPECT_EQ(turned->windows[0].bounds(), (geometry::Rect{-25, 25, -20, 30}));
  EXPECT_EQ(turned->pockets[0].region.bounds(), (geometry::Rect{-54, 40, -50, 44}));
  EXPECT_FALSE(turned->pockets[0].from_front);
  EXPECT_TRUE(turned->pockets[1].from_front);
  EXPECT_EQ(turned->pockets[1].countersink, 0.5);
  // The mark is not reversed like a ring: its start and end are mirrored in place, and its flags
  // are kept.
  EXPECT_EQ(turned->edge_marks[0], (EdgeMark{{-10, 20}, {-60, 20}, true, false}));
  EXPECT_EQ(turned->tab_points[0], (Point{-60, 35}));
  // The art stays as drawn.
  EXPECT_EQ(turned->engrave_contours, piece.engrave_contours);
  EXPECT_EQ(turned->fill_areas, piece.fill_areas);
  EXPECT_EQ(turned->score_paths, piece.score_paths);
  EXPECT_EQ(turned->fill_tokens, piece.fill_tokens);
  EXPECT_EQ(turned->holes_groups, piece.holes_groups);
}

TEST(TurnedOverFace, TwiceGivesThePieceBack) {
  const PartGeometry piece = engraved_piece();
  // The axes are the origin line, the middle of the box, (10 + 60) / 2 = 35, and a line outside
  // the piece. In each case 2m - (2m - x) = x, and with these numbers nothing is rounded, so exact
  // equality can be asked for.
  for (double m : {0.0, 35.0, -12.5}) {
    SCOPED_TRACE(m);
    auto once = turned_over_face(piece, m);
    ASSERT_TRUE(once);
    auto twice = turned_over_face(*once, m);
    ASSERT_TRUE(twice);
    EXPECT_EQ(*twice, piece);
  }
  // About the middle of its box the piece stays within the box.
  auto middle = turned_over_face(piece, 35);
  ASSERT_TRUE(middle);
  // About 35 the mapping is 70 - x, which swaps the box sides 10 and 60.
  EXPECT_EQ(middle->outline.bounds(), piece.outline.bounds());
}

TEST(TurnedOverFace, RefusesWhatTheCheckRefuses) {
  PartGeometry piece = engraved_piece();
  piece.press = -1;
  // A negative press makes the record invalid, and the caller gets an error instead of a turned
  // piece.
  EXPECT_FALSE(turned_over_face(piece, 0));
}

}  // namespace
}  // namespace kolvo::part

namespace kolvo::part {
namespace part_faces_test {

// Unlike a path, a ring is walked backwards after mirroring to stay counter-clockwise. Reflection
// and reversal each change an arc's sense, so together they leave the flag alone.
TEST(MirroredY, ReversesTheRingKeepsArcSensesAndUndoesItself) {
  // A slot with one rounded end: three straight sides and one arc.
  const geometry::Polygon slot =
      *geometry::Polygon::with_arcs({{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                                    {geometry::EdgeArc::straight(), geometry::EdgeArc::arc({40, 10}, false),
                                     geometry::EdgeArc::straight(), geometry::EdgeArc::straight()});
  auto once = mirrored_y(slot, 5);
  ASSERT_TRUE(once);
  // Vertex i is source vertex n - 1 - i, y mirrored about 5.
  const std::vector<geometry::Point> want = {{0, -10}, {40, -10}, {40, 10}, {0, 10}};
  EXPECT_EQ(once->vertices(), want);
  EXPECT_GT(once->signed_area(), 0);  // still counter-clockwise
  // The arc side (source side 1, from (40, 0) to (40, 20)) is result side 1
  // walked the other way, its centre mirrored and its flag kept.
  ASSERT_EQ(once->edge_arcs().size(), 4u);
  EXPECT_TRUE(once->edge_arcs()[1].is_arc());
  // The mirror line y = 5 maps y to 10 - y, which takes the centre (40, 10) to (40, 0).
  EXPECT_EQ(once->edge_arcs()[1].centre, (geometry::Point{40, 0}));
  EXPECT_FALSE(once->edge_arcs()[1].clockwise);
  auto twice = mirrored_y(*once, 5);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->vertices(), slot.vertices());
  EXPECT_EQ(twice->edge_arcs()[1], slot.edge_arcs()[1]);
  EXPECT_NEAR(twice->signed_area(), slot.signed_area(), 1e-9);
}

}  // namespace
}  // namespace kolvo::part
