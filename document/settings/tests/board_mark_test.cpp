/*
 * Checks how an open path is closed into an outline and how marks are built and joined. Expected
 * paths are written out in full, so both the points and the list of arcs are compared. Marks are
 * compared by value, which makes their order in a joined list part of the expectation.
 */
#include "document/settings/board_mark.h"

#include <gtest/gtest.h>

namespace kolvo::document {
namespace board_mark_test {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;

TEST(ClosePath, RepeatsTheFirstPointAndAddsAStraightEdge) {
  const Path triangle{{{0, 0}, {10, 0}, {0, 10}}, {}};
  const Path closed = close_path(triangle);
  EXPECT_EQ(closed.vertices, (std::vector<Point>{{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
  EXPECT_EQ(closed.arcs, std::vector<EdgeArc>(4, EdgeArc::straight()));

  const EdgeArc arc = EdgeArc::arc({5, 5}, true);
  const Path bent{{{0, 0}, {10, 0}, {10, 10}}, {EdgeArc::straight(), arc}};
  // Three points with two arc entries give four entries: the two given, a straight one for the
  // third point and a straight one for the closing point.
  EXPECT_EQ(close_path(bent).arcs, (std::vector<EdgeArc>{EdgeArc::straight(), arc, EdgeArc::straight(),
                                                         EdgeArc::straight()}));
  // Entries beyond the points are not taken over.
  const Path long_list{{{0, 0}, {1, 0}}, {arc, arc, arc, arc}};
  EXPECT_EQ(close_path(long_list).arcs, (std::vector<EdgeArc>{arc, arc, EdgeArc::straight()}));

  const Path empty;
  EXPECT_TRUE(close_path(empty).vertices.empty());
  // No point is repeated when there is none, yet the closing straight entry is still added, so the
  // list holds 0 + 1 entries.
  EXPECT_EQ(close_path(empty).arcs.size(), 1u);
}

TEST(BoardMarks, MakeAndConcatenate) {
  const BoardMark blank = BoardMark::create(Path{}, 0, "", "", "");
  EXPECT_EQ(blank.id, "");
  EXPECT_EQ(blank.layer, "");
  EXPECT_EQ(blank.classes, "");
  EXPECT_FALSE(blank.is_closed());

  const BoardMark a = BoardMark::create(Path{{{0, 0}, {1, 1}}, {}}, 1, "datum-bl", "datum", "datum");
  const BoardMark b = BoardMark::create(Path{{{2, 2}}, {}}, 2, "datum-align-0", "engrave", "engrave score");
  const BoardMark c = BoardMark::create(Path{{{3, 3}}, {}}, 1, "pin-1", "pin", "pin");
  // A single point is its own first and last point and counts as closed, while the blank mark with
  // no points does not.
  EXPECT_TRUE(b.is_closed());

  EXPECT_EQ(concat_board_marks({}, {a, b}), (std::vector<BoardMark>{a, b}));
  const std::vector<BoardMark> first{a, b};
  EXPECT_EQ(concat_board_marks(first, {}), first);
  EXPECT_EQ(concat_board_marks(first, {c}), (std::vector<BoardMark>{a, b, c}));
  EXPECT_EQ(first.size(), 2u);  // the slice is copied, not moved from
}

}  // namespace
}  // namespace kolvo::document
