// Spots on rings and back, and the tabs of pieces in web windows carried onto
// their hosts' window contours.
#include "export/panels/window_tabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace window_tabs_test {

using namespace test_shapes;

void expect_near(Point got, Point want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(SpotPoint, StraightEdgesArcsAndFullCircles) {
  const Polygon square = rect(0, 0, 10, 10);
  // The arc of edge 0 starts and ends at (5, 0), which makes it a whole turn about the origin and
  // not an empty one; edge 1 is the zero-length straight edge that closes the ring.
  const Polygon full = arcs({{5, 0}, {5, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()});
  const Polygon full_cw = arcs({{5, 0}, {5, 0}}, {EdgeArc::arc({0, 0}, true), EdgeArc::straight()});
  const Polygon rounded = rounded_rect(0, 0, 20, 10, 2);  // edge 1: quarter arc about (18, 2)
  // Edge i runs from vertex i to vertex i + 1, with t from 0 to 1 along it. Edge 3 goes from (0,
  // 10) to (0, 0), so t 0.25 is (0, 7.5); edge 5 of four is edge 1. Clockwise angles fall: a
  // quarter turn from (5, 0) ends at (0, -5).
  const struct {
    const char* what;
    const Polygon& ring;
    OutlineSpot spot;
    Point want;
  } cases[] = {
      {"t 0.5 on a straight edge", square, {1, 0.5}, {10, 5}},
      {"the last edge ends at vertex 0", square, {3, 0.25}, {0, 7.5}},
      {"an edge index past the ring wraps", square, {5, 0.5}, {10, 5}},
      {"a full circle, t 0.5 opposite its start", full, {0, 0.5}, {-5, 0}},
      {"a full circle clockwise, t 0.25", full_cw, {0, 0.25}, {0, -5}},
      {"a quarter arc at its middle", rounded,
       {1, 0.5}, {18 + 2 * std::cos(-std::numbers::pi / 4), 2 + 2 * std::sin(-std::numbers::pi / 4)}},
  };
  for (const auto& c : cases) expect_near(spot_point(c.ring, c.spot), c.want, c.what);
  expect_near(spot_point(Polygon::rect(0, 0, 1, 1).value(), {0, 0}), {0, 0}, "corner");
}

TEST(NearestSpot, FirstOfEquallyNearSegmentsAndClampedEnds) {
  const Polygon square = rect(0, 0, 10, 10);
  // Ties go to the lower edge: (-1, 11) is equally far, by the square root of 2, from the end of
  // edge 2 and the start of edge 3, and (-3, -3) likewise from the end of edge 3 and the start of
  // edge 0.
  const struct {
    const char* what;
    Point p;
    OutlineSpot want;
  } cases[] = {
      {"vertex 3 is edge 2 at t 1, not edge 3 at t 0", {-1, 11}, {2, 1.0}},
      {"beside the middle of edge 1", {12, 4}, {1, 0.4}},
      {"inside, nearest the bottom", {5, 1}, {0, 0.5}},
      {"past vertex 0, clamped to edge 0's start", {-3, -3}, {0, 0.0}},
  };
  for (const auto& c : cases) {
    const OutlineSpot got = nearest_spot(square, c.p);
    EXPECT_EQ(got.edge, c.want.edge) << c.what;
    EXPECT_DOUBLE_EQ(got.t, c.want.t) << c.what;
  }
  // A spot and back again: the point of the nearest spot is the point itself.
  const Polygon l = l_shape(0, 0, 40, 30, 15, 10);
  // The L has straight edges, as nearest_spot measures arcs by their chords and would not return a
  // point on one; t 0.3 keeps the points off the vertices, which two edges share.
  for (std::uint64_t e = 0; e < l.size(); ++e) {
    const Point p = spot_point(l, {e, 0.3});
    expect_near(spot_point(l, nearest_spot(l, p)), p, "round trip");
  }
}

part::PartGeometry piece(const Polygon& outline, std::size_t holes = 0) {
  part::PartGeometry p("p", outline, 6);
  for (std::size_t i = 0; i < holes; ++i) {
    // Wound the other way from rect, and given an entry in each of the three lists beside it, so
    // that all four keep one element per hole.
    p.holes.push_back(rect(10 + 20 * i, 10, 5, 5).reversed());
    p.holes_groups.emplace_back();
    p.block_tokens.push_back(0);
    p.glyph_tokens.push_back(0);
  }
  return p;
}

TEST(WindowTabLists, NestedTabsReplaceTheHostsHoleList) {
  const Polygon window = rect(20, 20, 100, 100);
  // 0: the host with three holes; 1 and 2 nested in the window; 3 nested without tabs.
  const std::vector<part::PartGeometry> pieces = {piece(rect(0, 0, 140, 140), 3), piece(rect(30, 30, 20, 20)),
                                                     piece(rect(80, 80, 30, 30)), piece(rect(60, 30, 10, 10))};
  // window_tab_lists changes the records in place, so each check starts from a new set.
  const auto fresh = [&] {
    std::vector<PieceTabs> records(4);
    records[0].inner_tabs = {{{0, 0.5}}, {{1, 0.5}}, {{2, 0.5}}};
    records[1].tabs = {{0, 0.5}, {3, 0.5}};  // (40, 30) and (30, 40)
    records[2].tabs = {{1, 0.5}};            // (110, 95)
    return records;
  };
  const IslandLink first{1, window, 1, 0};
  const IslandLink second{1, window, 2, 0};

  std::vector<PieceTabs> records = fresh();
  const IslandLink both[] = {first, second};
  window_tab_lists(both, pieces, records);
  // Window edges are 100 long. (40, 30) drops to the bottom edge at (40 - 20) / 100 = 0.2; (30,
  // 40) goes to the left edge, which runs downwards from y 120, at (120 - 40) / 100 = 0.8; (110,
  // 95) goes to the right edge at (95 - 20) / 100 = 0.75.
  const std::vector<OutlineSpot> want = {{0, 0.2}, {3, 0.8}, {1, 0.75}};
  EXPECT_EQ(records[0].inner_tabs[1], want) << "the first piece's spots, then the second's";
  EXPECT_EQ(records[0].inner_tabs[0], (std::vector<OutlineSpot>{{0, 0.5}})) << "other holes kept";
  EXPECT_EQ(records[0].inner_tabs.size(), 3u);
  EXPECT_EQ(records[1], fresh()[1]) << "the nested record itself is not changed";

  records = fresh();
  const IslandLink untabbed[] = {{2, window, 3, 0}};
  window_tab_lists(untabbed, pieces, records);
  EXPECT_TRUE(records[0].inner_tabs[2].empty()) << "a window whose pieces have no tabs ends empty";

  // Each link breaks a single condition while its other fields stay valid, so a row shows that
  // this condition alone makes the link do nothing.
  const struct {
    const char* what;
    IslandLink link;
  } unchanged[] = {
      {"no host hole", {std::nullopt, window, 1, 0}},
      {"a hole past the host's inner_tabs", {3, window, 1, 0}},
      {"a nested index past the pieces", {1, window, 4, 0}},
      {"a host index past the records", {1, window, 1, 7}},
  };
  for (const auto& c : unchanged) {
    records = fresh();
    const IslandLink one[] = {c.link};
    window_tab_lists(one, pieces, records);
    EXPECT_EQ(records, fresh()) << c.what;
  }
}

}  // namespace
}  // namespace kolvo::exporting
