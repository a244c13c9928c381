// Web windows, their links and waste islands, checked against Boost's buffers.
#include "export/panels/island_plan.h"

#include <gtest/gtest.h>

#include <limits>

#include "export/panels/tests/tab_shapes.h"
#include "geometry/measures.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace island_plan_test {

using namespace test_shapes;
using part::PartGeometry;

// With 6, the clearance of 2d that the cases below turn on is 12, and each cut band is 6 wide.
constexpr double kD = 6.0;

// A 200 x 200 host at the origin with nest windows (each also a hole, clockwise).
PartGeometry host(std::vector<Polygon> windows, bool windows_are_holes = true) {
  PartGeometry p("host", rect(0, 0, 200, 200), 6);
  for (Polygon& w : windows) {
    // Windows are stored clockwise whichever way the caller drew them. With windows_are_holes
    // false the hole has the same shape but runs the other way, so it no longer equals its window.
    const Polygon cw = w.signed_area() > 0 ? w.reversed() : w;
    p.windows.push_back(cw);
    p.holes.push_back(windows_are_holes ? cw : cw.reversed());
    // Group and tokens run parallel to the holes, one entry for each, so a hole added without them
    // would put the lists out of step.
    p.holes_groups.emplace_back("window");
    p.block_tokens.push_back(0);
    p.glyph_tokens.push_back(0);
  }
  return p;
}

PartGeometry piece(const Polygon& outline) { return PartGeometry("p", outline, 6); }

double islands_area(const IslandPlan& plan) {
  // The areas are signed: a ring that runs clockwise takes its area off the sum, so a wrong
  // direction shows up in the area checks too.
  double sum = 0;
  for (const Polygon& p : plan.islands) sum += p.signed_area();
  return sum;
}

TEST(PlanIslands, WhichPiecesLieInAWebWindow) {
  // The window spans 50 to 150 both ways. A piece at 52 leaves 2 and crowds it; one at 61.99
  // leaves 11.99, just under 12, and still counts as clear. The pieces at 50 and 45 are not linked
  // however close they are, because they do not count as lying in the window.
  const Polygon window = rect(50, 50, 100, 100);
  const struct {
    const char* what;
    std::vector<Polygon> nested;
    std::vector<std::uint64_t> linked;
  } cases[] = {
      {"a piece 2 from the window's edge crowds it", {rect(52, 80, 30, 30)}, {1}},
      {"a piece with keep stock all round", {rect(70, 70, 60, 60)}, {}},
      {"a piece exactly 2d - 0.01 from the edge", {rect(50 + 2 * kD - 0.01, 80, 30, 30)}, {}},
      {"one crowding piece links every piece of the window",
       {rect(100, 100, 20, 20), rect(52, 60, 20, 20)}, {1, 2}},
      {"a first vertex on the window's boundary", {rect(50, 80, 30, 30)}, {}},
      {"a box sticking out of the window's box", {rect(45, 80, 30, 30)}, {}},
  };
  for (const auto& c : cases) {
    // The host is piece 0, so the nested pieces count from 1, which is what the linked lists hold.
    // In the fourth case piece 1 is 30 from the nearest edge and is linked only because piece 2
    // crowds the same window.
    std::vector<PartGeometry> pieces = {host({window})};
    for (const Polygon& p : c.nested) pieces.push_back(piece(p));
    const auto plan = plan_islands(pieces, kD);
    ASSERT_TRUE(plan) << c.what;
    std::vector<std::uint64_t> linked;
    for (const IslandLink& link : plan->links) {
      linked.push_back(link.nested);
      EXPECT_EQ(link.host, 0u);
      EXPECT_EQ(link.host_hole, std::optional<std::uint64_t>(0));
      EXPECT_EQ(link.window, pieces[0].windows[0]);
    }
    EXPECT_EQ(linked, c.linked) << c.what;
    // A window becomes a web window only through a crowding piece; without one the plan has no
    // windows, no host area and no islands.
    EXPECT_EQ(plan->web_windows.size(), c.linked.empty() ? 0u : 1u) << c.what;
    EXPECT_EQ(plan->host_area.empty(), c.linked.empty()) << c.what;
    if (c.linked.empty()) {
      EXPECT_TRUE(plan->islands.empty()) << c.what;
    }
  }
}

TEST(PlanIslands, IslandsAreTheWindowLessItsCutBands) {
  const Polygon window = rect(50, 50, 100, 100);
  const std::vector<Polygon> nested = {rect(52, 60, 20, 20), rect(100, 100, 30, 20)};
  std::vector<PartGeometry> pieces = {host({window})};
  for (const Polygon& p : nested) pieces.push_back(piece(p));
  const auto plan = plan_islands(pieces, kD);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->links.size(), 2u);

  // Worked out apart from the code under test: the window shrinks by 6 a side to 88 x 88, or 7744,
  // then loses each piece grown by 6 with round corners. The second piece's band lies wholly
  // inside and takes 600 + 600 + 36 pi, about 1313.
  reference::Shapes want = reference::buffer(reference::ring_of(window), -kD, reference::BufferJoin::Round);
  for (const Polygon& p : nested)
    want = reference::difference(want, reference::buffer(reference::ring_of(p), kD, reference::BufferJoin::Round));
  EXPECT_NEAR(islands_area(*plan), reference::area(want), 0.05);
  for (const Polygon& island : plan->islands) {
    // Boost's rings have straight edges only, so the island's arcs are turned into chords first;
    // the 1e-3 allowed in both checks is ten times the 1e-4 given here.
    const reference::Ring r = reference::sagitta_ring(island, 1e-4);
    EXPECT_TRUE(reference::covered_by(reference::Shapes(r), reference::buffer(reference::ring_of(window), -kD + 1e-3,
                                                                              reference::BufferJoin::Round)));
    // The distance is measured from the island's edge as a line, closed by repeating its first
    // point. A filled ring that goes round a piece would be at distance zero from it, however wide
    // the band.
    reference::Line boundary{r};
    boundary.points.push_back(r.front());
    for (const Polygon& p : nested) EXPECT_GE(reference::distance(boundary, reference::ring_of(p)), kD - 1e-3);
  }
  // host_area: the host less its window.
  EXPECT_NEAR(geometry::polygons_area(plan->host_area.polygons()), 200 * 200 - 100 * 100, 1e-9);
}

TEST(PlanIslands, IslandsOfAtMostOneSquareMillimetreAreDropped) {
  // Two crowding pieces whose cut bands leave a strip 88 long and g wide.
  const Polygon window = rect(50, 50, 100, 100);
  // The first piece ends at 92, so its band ends at 98; the second starts at 104 + gap, so its
  // band starts at 98 + gap. Across the window's inset, 56 to 144, that leaves 88 x gap: 0.968 for
  // 0.011, which is dropped, and 1.012 for 0.0115, which is kept.
  const struct {
    double gap;
    std::size_t islands;
  } cases[] = {{0.0, 0}, {0.011, 0}, {0.0115, 1}, {1.0, 1}};
  for (const auto& c : cases) {
    const std::vector<PartGeometry> pieces = {host({window}), piece(rect(52, 52, 96, 40)),
                                              piece(rect(52, 104 + c.gap, 96, 44 - c.gap))};
    const auto plan = plan_islands(pieces, kD);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->islands.size(), c.islands) << c.gap;
    if (c.islands) {
      // Both pieces reach past the inset's sides, so the round corners of their bands fall outside
      // it and the strip is a plain rectangle; hence the tight tolerance.
      EXPECT_NEAR(islands_area(*plan), 88 * c.gap, 1e-6) << c.gap;
    }
  }
}

TEST(PlanIslands, WindowsNotAmongTheHolesAndHostsWithTwoWebWindows) {
  // The window's hole runs the other way: no hole is bit for bit the window.
  std::vector<PartGeometry> pieces = {host({rect(50, 50, 100, 100)}, false), piece(rect(52, 80, 30, 30))};
  auto plan = plan_islands(pieces, kD);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->links.size(), 1u);
  // The piece is still linked; only the hole's index is left out.
  EXPECT_EQ(plan->links[0].host_hole, std::nullopt);

  // Two web windows: links window by window, the host's area counted once.
  pieces = {piece(rect(300, 300, 10, 10)), host({rect(10, 10, 80, 180), rect(110, 10, 80, 180)}),
            piece(rect(150, 12, 20, 20)), piece(rect(12, 100, 20, 20))};
  plan = plan_islands(pieces, kD);
  ASSERT_TRUE(plan);
  // Piece 3 lies in the first window and piece 2 in the second, so piece order would give 2 before
  // 3. The host is piece 1 here, which shows that it need not come first.
  ASSERT_EQ(plan->links.size(), 2u);
  EXPECT_EQ(plan->links[0].nested, 3u);
  EXPECT_EQ(plan->links[0].host_hole, std::optional<std::uint64_t>(0));
  EXPECT_EQ(plan->links[1].nested, 2u);
  EXPECT_EQ(plan->links[1].host_hole, std::optional<std::uint64_t>(1));
  for (const IslandLink& link : plan->links) EXPECT_EQ(link.host, 1u);
  EXPECT_EQ(plan->web_windows.size(), 2u);
  // 40000 less two windows of 14400 is 11200; adding the host once for each window would give
  // more.
  EXPECT_NEAR(geometry::polygons_area(plan->host_area.polygons()), 200 * 200 - 2 * 80 * 180, 1e-9);
  EXPECT_GT(plan->islands.size(), 1u);

  // An offset the library refuses fails the plan as a geometry failure, nothing partial kept.
  const auto refused = plan_islands(pieces, std::numeric_limits<double>::quiet_NaN());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, nest::NestErrorKind::Message);
  EXPECT_NE(refused.error().message.find("invalid argument"), std::string::npos) << refused.error().message;

  // No pieces, no windows.
  plan = plan_islands({}, kD);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->links.empty() && plan->web_windows.empty() && plan->islands.empty() && plan->host_area.empty());
}

TEST(PlanIslands, PiecesNestedTwoDeep) {
  // A small piece in a window of a piece that itself lies in the host's window.
  PartGeometry middle("middle", rect(52, 52, 90, 90), 6);
  const Polygon inner = rect(60, 60, 70, 70).reversed();
  middle.windows.push_back(inner);
  middle.holes.push_back(inner);
  middle.holes_groups.emplace_back("window");
  middle.block_tokens.push_back(0);
  middle.glyph_tokens.push_back(0);
  const std::vector<PartGeometry> pieces = {host({rect(50, 50, 100, 100)}), middle, piece(rect(62, 70, 20, 20))};
  const auto plan = plan_islands(pieces, kD);
  ASSERT_TRUE(plan);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> links;
  for (const IslandLink& link : plan->links) links.emplace_back(link.host, link.nested);
  // The small piece is 12 clear of the host's window but shares it with the crowding middle piece,
  // so it is linked to the host as well as to the middle piece it crowds. Links come in host
  // order, then piece order.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> want = {{0, 1}, {0, 2}, {1, 2}};
  EXPECT_EQ(links, want);
}

}  // namespace
}  // namespace kolvo::exporting
