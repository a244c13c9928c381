// Holding stock, enclosed waste, bridged web and loose waste of one board.
#include "export/panels/stock_regions.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "export/panels/tests/tab_shapes.h"
#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace stock_regions_test {

using namespace test_shapes;
using geometry::PolygonSet;

double area_of(const PolygonSet& set) { return geometry::polygons_area(set.polygons()); }

// Four bars round a gap from (gx0, gy0) to (gx1, gy1) on a 100 x 100 board,
// reaching past the board's edges.
std::vector<Polygon> frame(double gx0, double gy0, double gx1, double gy1) {
  // The bars overlap in the corners, so together they cover the whole board except the gap, with
  // no slit where two of them meet. Because they run 10 past each edge, no strip of board is left
  // outside them to count as a second leftover. For frame(40, 40, 46, 46) the one free part is the
  // 6 x 6 square from (40, 40).
  return {ring({{-10, -10}, {gx0, -10}, {gx0, 110}, {-10, 110}}), ring({{-10, -10}, {110, -10}, {110, gy0}, {-10, gy0}}),
          ring({{gx1, -10}, {110, -10}, {110, 110}, {gx1, 110}}), ring({{-10, gy1}, {110, gy1}, {110, 110}, {-10, 110}})};
}

TEST(ClassifyStockRegions, BoardEdgeTouchWithinOneMillionth) {
  // Cutter 0: the leftover is exactly the gap between the bars.
  const struct {
    // Left side of the gap, and so the distance of the leftover from the board's edge x = 0. The
    // other three sides stay 10 inside the board, so this one alone decides the outcome.
    double min_x;
    bool stock;
  } cases[] = {{1e-6, true}, {2e-6, false}};
  for (const auto& c : cases) {
    const std::vector<Polygon> bars = frame(c.min_x, 10, 90, 90);
    // One list per outline, here all empty: no bar has a window with a piece in it.
    const std::vector<std::vector<Polygon>> occupied(bars.size());
    const auto got = classify_stock_regions(100, 100, 0, bars, occupied, {});
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->stock.empty(), !c.stock) << c.min_x;
    EXPECT_EQ(got->enclosed_waste.size(), c.stock ? 0u : 1u) << c.min_x;
  }
}

TEST(ClassifyStockRegions, EnclosedWasteAboveTheCutterSquared) {
  // Bars round a square gap of side s, grown by d = 2: a square region of side s - 4.
  const struct {
    double side;
    // The limit is d squared = 4, and a region must exceed it. Side 6 leaves 2 x 2 = 4 and is
    // dropped, 6.5 leaves 2.5 x 2.5 = 6.25 and stays, and side 4 is closed up by the growth from
    // both sides.
    std::size_t waste;
  } cases[] = {{6.0, 0}, {6.5, 1}, {30.0, 1}, {4.0, 0}};
  for (const auto& c : cases) {
    const std::vector<Polygon> bars = frame(40, 40, 40 + c.side, 40 + c.side);
    const std::vector<std::vector<Polygon>> occupied(bars.size());
    const auto got = classify_stock_regions(100, 100, 2, bars, occupied, {});
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_EQ(got->enclosed_waste.size(), c.waste) << c.side;
    EXPECT_TRUE(got->stock.empty()) << c.side;
    if (c.waste) {
      // The bars meet in inner corners, which growing leaves sharp, so the region is a true square
      // and its area needs no allowance for arcs.
      EXPECT_NEAR(area_of(got->enclosed_waste[0]), (c.side - 4) * (c.side - 4), 1e-9);
    }
  }
}

TEST(ClassifyStockRegions, WindowsHoldingPiecesKeepStockOthersAreSolid) {
  constexpr double d = 3;
  const Polygon host = rect(10, 10, 120, 120);
  // Reversed to run against the outer contour, as a hole does. The window spans 30 to 110 and the
  // nested piece 50 to 80, so growth by 3 from both leaves stock 14 wide at the left and bottom
  // and 24 wide at the right and top.
  const Polygon window = rect(30, 30, 80, 80).reversed();
  const Polygon nested = rect(50, 50, 30, 30);
  // The host goes in as its outer contour alone; its window is passed separately, through
  // `occupied` or the web list.
  const std::vector<Polygon> outlines = {host, nested};

  // The window holds the nested piece with keep stock: the ring of stock in it holds.
  const std::vector<std::vector<Polygon>> occupied = {{window}, {}};
  auto got = classify_stock_regions(200, 200, d, outlines, occupied, {});
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_TRUE(got->enclosed_waste.empty());
  const reference::Shapes board = reference::box_ring({0, 0, 200, 200});
  // The host is buffered with its window as a hole, so the growth also narrows the window, from 80
  // to 74 across.
  const reference::Shapes grown_host =
      reference::buffer(reference::Shape(reference::ring_of(host), {reference::ring_of(window)}), d,
                        reference::BufferJoin::Round);
  const reference::Shapes grown_nested =
      reference::buffer(reference::ring_of(nested), d, reference::BufferJoin::Round);
  const double want = reference::area(reference::difference(reference::difference(board, grown_host), grown_nested));
  double have = 0;
  // The areas are signed so that holes subtract from the sum. Arcs are flattened to within 1e-4
  // first, and the 0.05 tolerance below absorbs that error.
  for (const Polygon& p : got->stock.polygons()) have += reference::signed_area(reference::sagitta_ring(p, 1e-4));
  EXPECT_NEAR(have, want, 0.05) << "the outer stock and the ring inside the window";
  EXPECT_EQ(geometry::regions(got->stock).size(), 2u);

  // Not occupied (a free hole, or a web window): solid, nothing left inside.
  for (const bool web : {false, true}) {
    const std::vector<std::vector<Polygon>> none(2);
    const std::vector<Polygon> webs = web ? std::vector<Polygon>{window} : std::vector<Polygon>{};
    got = classify_stock_regions(200, 200, d, outlines, none, webs);
    ASSERT_TRUE(got) << got.error().text();
    // The nested piece is still among the outlines, but the space round it is reported neither as
    // stock nor as waste. Only the region outside the host remains.
    EXPECT_TRUE(got->enclosed_waste.empty()) << web;
    EXPECT_EQ(geometry::regions(got->stock).size(), 1u) << web;
  }
}

TEST(ClassifyStockRegions, NoPiecesAndRefusedBoards) {
  auto got = classify_stock_regions(300, 200, 3, {}, {}, {});
  ASSERT_TRUE(got);
  ASSERT_EQ(got->stock.size(), 1u);
  EXPECT_DOUBLE_EQ(area_of(got->stock), 60000);
  got = classify_stock_regions(0, 200, 3, {}, {}, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, nest::NestErrorKind::Message);
  EXPECT_EQ(got.error().message, "invalid argument: width must be > 0, got 0.0");
  // An offset the library refuses (a NaN cutter) is a geometry failure too.
  const std::vector<Polygon> one = {rect(10, 10, 20, 20)};
  const std::vector<std::vector<Polygon>> none(1);
  got = classify_stock_regions(300, 200, std::numeric_limits<double>::quiet_NaN(), one, none, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, nest::NestErrorKind::Message);
  EXPECT_NE(got.error().message.find("invalid argument"), std::string::npos) << got.error().message;
  got = classify_stock_regions(300, -1, 3, {}, {}, {});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "invalid argument: height must be > 0, got -1.0");
}

part::PartGeometry piece(const Polygon& outline) { return part::PartGeometry("p", outline, 6); }

TEST(IsBridged, EveryReachingPieceNeedsACloseNeighbour) {
  // Neighbours are pieces that overlap once each is grown by half the spacing, 3: at 3.3 apart
  // they do, at 9.3 they do not. `left` and `right` are 26 apart, so each pairs up with `below`
  // and not with the other.
  constexpr double d = 3, spacing = 6;
  const PolygonSet region({rect(40, 40, 20, 20)});
  // Its top at 37 lies exactly d = 3 under the region, and `left` and `right` stand 3 off as well,
  // so a distance equal to the cutter has to count as reaching.
  const auto below = piece(rect(0, 0, 100, 37));
  const auto left = piece(rect(0, 40.3, 37, 40));          // 3.3 above `below`
  const auto right = piece(rect(63, 40.3, 37, 40));        // 3.3 above `below`
  const auto right_far = piece(rect(63, 46.3, 37, 40));    // 9.3 above `below`: no half-gap overlap
  const auto away = piece(rect(300, 300, 10, 10));         // too far to reach
  const struct {
    const char* what;
    std::vector<part::PartGeometry> pieces;
    bool bridged;
  } cases[] = {
      {"three copies, each beside another", {below, left, right}, true},
      {"one of three beside neither other", {below, left, right_far}, false},
      {"a single reaching piece", {below, away}, false},
      {"two reaching pieces side by side", {below, left, away}, true},
  };
  // `away` does not reach the region, so it needs no neighbour itself and cannot serve as the
  // second reaching piece in the third case.
  for (const auto& c : cases) {
    const auto got = is_bridged(region, c.pieces, d, spacing);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.bridged) << c.what;
  }
}

TEST(WebCutPolygons, BridgedWasteJoinsTheIslandsGrownByHalfTheCutter) {
  constexpr double d = 3, spacing = 6;
  const PolygonSet region({rect(40, 40, 20, 20)});
  // The same layout as the bridged case of three copies above, so the final flag alone separates
  // the two calls below.
  const std::vector<part::PartGeometry> pieces = {piece(rect(0, 0, 100, 37)), piece(rect(0, 40.3, 37, 40)),
                                                     piece(rect(63, 40.3, 37, 40))};
  const std::vector<PolygonSet> waste = {region};

  auto got = web_cut_polygons({}, waste, pieces, d, spacing, false);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->web_cuts.empty()) << "without arrays nothing is bridged";
  ASSERT_EQ(got->loose_waste.size(), 1u);
  EXPECT_EQ(got->loose_waste[0].polygons(), region.polygons());

  got = web_cut_polygons({}, waste, pieces, d, spacing, true);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->loose_waste.empty());
  ASSERT_EQ(got->web_cuts.size(), 1u);
  // The 20 x 20 square grown by 1.5 on each side is 23 x 23 = 529. Its four rounded corners
  // together lose (4 - pi) x 2.25, about 1.93, which leaves about 527.07.
  EXPECT_NEAR(got->web_cuts[0].signed_area(), 23 * 23 - (4 - std::numbers::pi) * 1.5 * 1.5, 1e-6);

  // Two islands 2 apart merge when grown by 1.5; 4 apart they stay two.
  const struct {
    double gap;
    std::size_t rings;
  } merges[] = {{2, 1}, {4, 2}};
  for (const auto& m : merges) {
    // Each island grows 1.5 towards the other, 3 in all: more than the gap of 2, but 1 short of
    // the gap of 4.
    const std::vector<Polygon> islands = {rect(0, 0, 10, 10), rect(10 + m.gap, 0, 10, 10)};
    got = web_cut_polygons(islands, {}, {}, d, spacing, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->web_cuts.size(), m.rings) << m.gap;
  }
  got = web_cut_polygons({}, {}, pieces, d, spacing, true);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->web_cuts.empty() && got->loose_waste.empty());
}

}  // namespace
}  // namespace kolvo::exporting
