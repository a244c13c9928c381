// The island marks a machined panel adds to its board's marks, and the
// pin-check marks picked out of them.
#include "export/panels/island_marks.h"

#include <gtest/gtest.h>

#include "export/panels/tests/tab_shapes.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {
namespace island_marks_test {

using namespace test_shapes;
using document::BoardMark;

// An open two-point path, so it is not itself a closed mark; only the id and the role differ
// between the marks made here.
BoardMark mark(std::string id, std::string role) {
  return BoardMark::create(part::path_from_points({{0, 0}, {5, 0}}), 0, id, role, "engrave");
}

TEST(IslandMarks, BoardMarksThenOneClosedMarkPerIsland) {
  const std::vector<BoardMark> marks = {mark("datum-bl", "datum"), mark("pin-1", "pin")};
  EXPECT_EQ(island_marks(marks, 2, {}), marks) << "no islands: a copy of the marks";

  // The number 2 passed with the islands comes back in each id, while the island index counts from
  // 0: "panel-2-island-0" to "panel-2-island-2".
  const std::vector<Polygon> islands = {rect(10, 10, 5, 5), rounded_rect(30, 10, 20, 10, 2), rect(60, 10, 5, 5)};
  const std::vector<BoardMark> got = island_marks(marks, 2, islands);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], marks[0]);
  EXPECT_EQ(got[1], marks[1]);
  for (std::size_t i = 0; i < 3; ++i) {
    const BoardMark& m = got[2 + i];
    EXPECT_EQ(m.id, "panel-2-island-" + std::to_string(i));
    EXPECT_EQ(m.layer, "island");
    EXPECT_EQ(m.classes, "cut contour_inside blk-island pocket-fully");
    EXPECT_TRUE(m.is_closed());
    const std::vector<Point>& v = islands[i].vertices();
    // An ASSERT, since back() below needs a vertex. The arcs list is as long as the vertices, so
    // its last entry belongs to the repeated vertex, which no edge leaves, and must be straight.
    ASSERT_EQ(m.path.vertices.size(), v.size() + 1);
    EXPECT_EQ(m.path.vertices.back(), v.front()) << "closed back to its first vertex";
    EXPECT_EQ(m.path.arcs.size(), v.size() + 1);
  }
  // The rounded island keeps its arcs: edge 1 curves about (48, 12).
  EXPECT_TRUE(got[3].path.arcs[1].is_arc());
  // The rectangle spans 30 to 50 by 10 to 20 with radius 2, so its lower right corner turns about
  // (50 - 2, 10 + 2).
  EXPECT_EQ(got[3].path.arcs[1].centre, (Point{48, 12}));
  EXPECT_EQ(got[3].path.arcs.back(), geometry::EdgeArc::straight());
}

TEST(PinCheckMarks, ExactlyTheRolePincheck) {
  // The near misses show that the role is compared whole: a trailing space, other capitals or the
  // bare "pin" do not match. Matches keep their input order.
  const std::vector<BoardMark> marks = {mark("a", "pincheck"), mark("b", "pincheck "), mark("c", "PinCheck"),
                                        mark("d", "pin"),      mark("e", "pincheck")};
  const std::vector<BoardMark> got = pin_check_marks(marks);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, "a");
  EXPECT_EQ(got[1].id, "e");
  const std::vector<BoardMark> none = {mark("d", "pin"), mark("x", "datum")};
  EXPECT_TRUE(pin_check_marks(none).empty());
}

}  // namespace
}  // namespace kolvo::exporting
