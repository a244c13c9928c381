// The cutting order of a panel's parts: parts inside cutouts first, then the
// nearest-neighbour walk, on hand-made shapes and on writer output.
#include "server/cam/nested/cutting_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/cam/nested/tests/panel_fixture.h"

namespace kolvo::server {
namespace cutting_order_test {

using Order = std::vector<std::string>;

// std::to_string writes six decimals, so 29 goes into the path as 29.000000. The four corners and
// the closing Z read back as four vertices, and the element keeps to what read_nested_shapes
// accepts: self-closing, with class, id and d in double quotes.
std::string square(std::string_view id, std::string_view class_text, double x0, double y0, double x1, double y1) {
  const auto n = [](double v) { return std::to_string(v); };
  return "<path class=\"" + std::string(class_text) + "\" id=\"" + std::string(id) + "\" d=\"M " + n(x0) + " " +
         n(y0) + " L " + n(x1) + " " + n(y0) + " L " + n(x1) + " " + n(y1) + " L " + n(x0) + " " + n(y1) + " Z\"/>";
}

// A shape's part is its id up to the first hyphen, so A-cut-0 and A-outline are both part A. In
// the tie row the centres of a (10, 0) and b (0, 10) are equally far from (0, 0), so byte order
// decides; from a, b is then 14.1 away and c 20. In the mutual row A's cutout holds B-x and B's
// holds A-y, so neither part would ever be free to go first.
TEST(PartCuttingOrder, Cases) {
  const struct {
    const char* what;
    std::string svg;
    Order want;
  } cases[] = {
      {"no shapes", "", {}},
      {"nearest first, ties to byte order",
       square("c-outline", "cut contour_outside", 29, -1, 31, 1) +
           square("b-outline", "cut contour_outside", -1, 9, 1, 11) +
           square("a-outline", "cut contour_outside", 9, -1, 11, 1),
       {"a", "b", "c"}},
      {"B inside a cutout of A goes first though A is nearer",
       square("A-outline", "cut contour_outside", 0, 0, 100, 100) +
           square("A-cut-0", "cut contour_inside", 20, 20, 80, 80) +
           square("B-outline", "cut contour_outside", 30, 30, 40, 40),
       {"B", "A"}},
      {"mutual cutouts: the nearest of all breaks the cycle",
       square("A-cut-0", "cut contour_inside", 0, 0, 100, 100) + square("B-x", "cut contour_outside", 10, 10, 20, 20) +
           square("B-cut-0", "cut contour_inside", 200, 0, 300, 100) +
           square("A-y", "cut contour_outside", 210, 10, 220, 20),
       {"A", "B"}},
      {"a part's own shapes never make it wait",
       square("A-cut-0", "cut contour_inside", 0, 0, 100, 100) + square("A-outline", "cut contour_outside", 10, 10, 20, 20),
       {"A"}},
      {"an id without a hyphen is its own owner; board only from an id",
       square("zeta", "cut contour_outside", 0, 0, 1, 1) + square("board-x", "cut", 5, 5, 6, 6), {"zeta", "board"}},
  };
  for (const auto& c : cases) EXPECT_EQ(part_cutting_order(c.svg), c.want) << c.what;
}

TEST(PartCuttingOrder, AnInsideContourWithoutVerticesHoldsOnlyShapesWithoutVertices) {
  // Sets bounds only and leaves the vertices empty, a state the text reader never yields because
  // it wants at least 3 vertices; hence shapes made by hand.
  const auto bounded = [](std::string id, double lo, double hi) {
    NestedShape s;
    s.id = std::move(id);
    s.min_x = s.min_y = lo;
    s.max_x = s.max_y = hi;
    return s;
  };
  // Only inside is set below; treated_slug stays false, so enclosing_cutout_ids would pass this
  // shape over.
  NestedShape cutout = bounded("A-cut", 0, 100);  // centre (50, 50), no vertices
  cutout.inside = true;
  const NestedShape bare = bounded("B-x", 1, 1);  // no vertices: held, so A waits for B
  NestedShape far = bounded("C-x", 95, 96);       // vertices: not held, so A need not wait for C
  // These bounds lie within the cutout's 0 to 100, so only the vertex test can refuse C-x: a
  // polygon without vertices contains no point. Were C-x held, A would wait for it and the order
  // would be B, C, A.
  far.vertices = {{95, 95}, {96, 95}, {96, 96}};
  // After B at (1, 1), A (50, 50) is nearer than C (95.5, 95.5).
  EXPECT_EQ(part_cutting_order(std::vector<NestedShape>{cutout, bare, far}), (Order{"B", "A", "C"}));
}

TEST(ReadyParts, ReadyWhenEveryDependencyIsPlaced) {
  // B is listed twice, and D2 is not among the remaining parts. B and C have no entry, which means
  // they wait for nothing.
  const PartDependencies dependencies = {{"A", {"B", "C", "B"}}, {"D", {"D2"}}};
  const std::vector<std::string> remaining = {"A", "B", "C", "D"};
  EXPECT_EQ(ready_parts(remaining, dependencies, {}), (Order{"B", "C"}));
  EXPECT_EQ(ready_parts(remaining, dependencies, {"B"}), (Order{"B", "C"}));
  // B and C are returned although already placed: ready_parts does not drop placed parts, so the
  // caller's remaining list has to.
  EXPECT_EQ(ready_parts(remaining, dependencies, {"B", "C"}), (Order{"A", "B", "C"}));
  EXPECT_EQ(ready_parts(remaining, dependencies, {"D2"}), (Order{"B", "C", "D"}));
}

TEST(PartCuttingOrder, WriterPanelCutsTheInnerPartFirst) {
  const std::string svg = testing::writer_panel_svg();
  // The fixture returns an empty string when any writing step fails; stopping here keeps that
  // apart from a wrong order.
  ASSERT_FALSE(svg.empty());
  // p1 lies in p0's square cutout; p2 stands beside p0.
  EXPECT_EQ(part_cutting_order(svg), (Order{"p1", "p0", "p2"}));
}

}  // namespace cutting_order_test
}  // namespace kolvo::server
