#include "export/panels/stock_reach.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "geometry/polygon_set.h"

namespace kolvo::exporting {
namespace stock_reach_test {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }
Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }

PanelContext panel(std::vector<Polygon> stock, double twice_cutter = 12.0, bool edge_stock = false,
                   std::vector<Polygon> hosts = {}) {
  PanelContext p;
  p.stock = PolygonSet(std::move(stock));
  p.window_hosts = PolygonSet(std::move(hosts));
  p.board_w = 100;
  p.board_l = 100;
  p.twice_cutter = twice_cutter;
  p.edge_stock = edge_stock;
  return p;
}

// A piece 1 mm in from the board's right edge; its site in the middle of that side.
const Polygon kNearEdge = rect(50, 20, 49, 60);

TEST(ReachesStock, BoardEdgeWithAndWithoutEdgeStock) {
  EXPECT_TRUE(reaches_stock(kNearEdge, 99, 50, 1, 0, 6, panel({}, 12, true)));
  EXPECT_FALSE(reaches_stock(kNearEdge, 99, 50, 1, 0, 6, panel({}, 12, false)));
  // The probe at 1.0 lies exactly on the board edge, still on the board: stock
  // that starts there is reached before the ray leaves.
  EXPECT_TRUE(reaches_stock(kNearEdge, 99, 50, 1, 0, 6, panel({rect(100, 0, 10, 100)}, 12, false)));
  EXPECT_FALSE(reaches_stock(kNearEdge, 99, 50, 1, 0, 6, panel({rect(100.2, 0, 10, 100)}, 12, false)));
  // Leaving the board with edge stock still asks for the clearance: a part
  // coming back 3 mm out fails it.
  const Polygon hook = ring({{50, 20}, {99, 20}, {99, 60}, {102, 60}, {102, 30}, {104, 30}, {104, 80}, {50, 80}});
  EXPECT_FALSE(reaches_stock(hook, 99, 40, 1, 0, 6, panel({}, 12, true)));
}

TEST(ReachesStock, StockAlongTheRay) {
  const Polygon part = rect(0, 20, 40, 60);
  struct Case {
    const char* name;
    double stock_from;  // how far out of the site the stock starts
    bool reaches;
  };
  const Case cases[] = {
      {"8 out: the probe at 8.0 lies on its edge", 8.0, true},
      {"8.2 out", 8.2, true},
      {"12 out: the last probe", 12.0, true},
      {"12.2 out: past the ray", 12.2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reaches_stock(part, 40, 50, 1, 0, 6, panel({rect(40 + c.stock_from, 0, 10, 100)})), c.reaches)
        << c.name;
  }
  // A hole in the stock is no stock: the board with the piece's cut-out
  // reaching 13 mm (12 mm) past the site.
  for (const auto& [out, reaches] : {std::pair{13.0, false}, std::pair{12.0, true}}) {
    const double x = 40 + out;
    const PanelContext holed = panel({rect(0, 0, 100, 100), ring({{5, 15}, {5, 85}, {x, 85}, {x, 15}})});
    EXPECT_EQ(reaches_stock(rect(10, 20, 30, 60), 40, 50, 1, 0, 6, holed), reaches) << out;
  }
}

TEST(ReachesStock, WindowHostsHalfAsFarAgain) {
  const Polygon part = rect(0, 20, 40, 60);
  EXPECT_TRUE(reaches_stock(part, 40, 50, 1, 0, 6, panel({}, 12, false, {rect(55, 0, 10, 100)})));
  EXPECT_TRUE(reaches_stock(part, 40, 50, 1, 0, 6, panel({}, 12, false, {rect(58, 0, 10, 100)})));
  EXPECT_FALSE(reaches_stock(part, 40, 50, 1, 0, 6, panel({}, 12, false, {rect(58.5, 0, 10, 100)})));
  EXPECT_FALSE(reaches_stock(part, 40, 50, 1, 0, 6, panel({}, 12, false, {})));
  // The second ray knows no board bounds: a host past the board's top edge.
  const Polygon below_top = rect(20, 60, 40, 27);
  EXPECT_TRUE(reaches_stock(below_top, 40, 87, 0, 1, 6, panel({}, 12, false, {rect(0, 101, 100, 10)})));
  const Polygon top = rect(20, 60, 40, 39);
  // Leaving the board without edge stock ends the test before the hosts are tried.
  EXPECT_FALSE(reaches_stock(top, 40, 99, 0, 1, 6, panel({}, 12, false, {rect(0, 99.5, 100, 10)})));
}

TEST(ReachesStock, OwnWallStraightOut) {
  // A notch 10 wide (and 40 wide) in the top of a piece, stock inside it; the
  // site on the notch's left face looks across at the far face.
  for (const auto& [width, reaches] : {std::pair{10.0, false}, std::pair{40.0, true}}) {
    const double far = 50 + width;
    const Polygon u = ring({{0, 0}, {100, 0}, {100, 60}, {far, 60}, {far, 20}, {50, 20}, {50, 60}, {0, 60}});
    EXPECT_EQ(reaches_stock(u, 50, 40, 1, 0, 6, panel({rect(50.2, 20.2, 2, 30)})), reaches) << width;
  }
}

TEST(ReachesStock, FreeSpanAcrossBesideCorners) {
  // At d + 0.5 = 6.5 out of a site on the floor of a gap, the gap's left wall is
  // met 3 mm to the left; the right wall 20 mm to the right, or not within 30.
  struct Case {
    double right_wall;
    bool reaches;
  };
  for (const Case& c : {Case{35.0, true}, Case{19.75, false}, Case{30.25, true}, Case{26.75, true}, Case{26.25, false}}) {
    const Polygon gap = ring({{-50, -10}, {50, -10}, {50, 40}, {c.right_wall, 40}, {c.right_wall, 0}, {-2.75, 0},
                              {-2.75, 40}, {-50, 40}});
    EXPECT_EQ(reaches_stock(gap, 0, 0, 0, 1, 6, panel({rect(-1, 1, 2, 2)})), c.reaches) << c.right_wall;
  }
}

TEST(ReachesStock, TinyCutterAndZeroReach) {
  // d = 0.1: L = 0.5, one straight probe at 0.5 and both spans L. The notch's
  // far face 0.4 out is met by that probe; 0.75 out it is not, and no span is
  // walked although the far face lies 0.75 away across the whole notch.
  for (const auto& [width, reaches] : {std::pair{0.4, false}, std::pair{0.75, true}}) {
    const double far = 50 + width;
    const Polygon u = ring({{0, 0}, {100, 0}, {100, 60}, {far, 60}, {far, 20}, {50, 20}, {50, 60}, {0, 60}});
    EXPECT_EQ(reaches_stock(u, 50, 40, 1, 0, 0.1, panel({rect(50, 20, 2, 40)}, 2)), reaches) << width;
  }

  // twice_cutter 0: the one probe is the site's point itself.
  const Polygon part = rect(0, 20, 40, 60);
  EXPECT_TRUE(reaches_stock(part, 40, 50, 1, 0, 6, panel({rect(40, 0, 10, 100)}, 0)));
  EXPECT_FALSE(reaches_stock(part, 40, 50, 1, 0, 6, panel({rect(40.5, 0, 10, 100)}, 0)));
  // A cutter diameter that is not finite never clears.
  EXPECT_FALSE(reaches_stock(part, 40, 50, 1, 0, std::numeric_limits<double>::infinity(),
                             panel({rect(40, 0, 10, 100)})));
}

}  // namespace
}  // namespace kolvo::exporting
