/*
 * Checks where an outline may carry tabs and where neighbouring pieces may be joined. The
 * candidate tests run tab_edge_candidates through one helper and compare the edge indices that
 * survive the length, arc, comb and mark rules. The contact tests lay two pieces, or a piece and
 * its own copy, side by side and check positions and gap limits; the last two cover tangents and
 * sides alone. Edge i runs from vertex i to the next one, so the order of an outline's points
 * decides the expected indices.
 */
#include "part/tab_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/edge_arc.h"

namespace kolvo::part {
namespace tab_edges_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }
Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }

// Keeps the edges in the order the callback reports them, so tests can compare whole index lists.
// The length limits worked out below rest on the default tab width of 6.
std::vector<TabEdge> candidates(const Polygon& outline, const std::vector<EdgeMark>& marks = {},
                                TabEdgeOptions options = {}, double tab_width = 6.0) {
  std::vector<TabEdge> edges;
  tab_edge_candidates(outline, marks, options, tab_width,
                      [&](std::size_t edge, Point start, Point end, double length, Point normal) {
                        collect_tab_edge(edges, edge, start, end, length, normal);
                      });
  return edges;
}

std::vector<std::size_t> edge_indices(const std::vector<TabEdge>& edges) {
  std::vector<std::size_t> out;
  for (const TabEdge& e : edges) out.push_back(e.edge);
  return out;
}

// The normal must point outwards whichever way the outline runs. For the bottom edge, the midpoint
// (60, 20) less the centre is (0, -25); its dot product with the normal (0, -1) is 25, above zero.
TEST(TabEdgeCandidates, EveryRectangleEdgeWithOutwardNormalsForBothWindings) {
  const Polygon counter_clockwise = rect(10, 20, 100, 50);
  for (const Polygon& outline : {counter_clockwise, counter_clockwise.reversed()}) {
    SCOPED_TRACE(outline.signed_area() > 0 ? "counter-clockwise" : "clockwise");
    const std::vector<TabEdge> edges = candidates(outline);
    EXPECT_EQ(edge_indices(edges), (std::vector<std::size_t>{0, 1, 2, 3}));
    for (const TabEdge& e : edges) {
      const Point end = outline.vertices()[(e.edge + 1) % 4];
      EXPECT_EQ(e.start, outline.vertices()[e.edge]);
      EXPECT_DOUBLE_EQ(e.length, std::hypot(end.x - e.start.x, end.y - e.start.y));
      EXPECT_EQ(e.start + e.direction * e.length, end);
      EXPECT_DOUBLE_EQ(norm2(e.normal), 1.0);
      EXPECT_EQ(dot(e.normal, e.direction), 0.0);
      // Out of the piece: away from its centre (60, 45).
      EXPECT_GT(dot(e.normal, midpoint(e.start, end) - Point{60, 45}), 0.0);
    }
  }
}

// An edge needs the tab width plus 3, here 9 mm, unless both neighbours carry straight on. Edge 4
// continues edge 3 but meets a corner at (100, 50), and one straight neighbour is not enough.
TEST(TabEdgeCandidates, ShortEdgesNeedStraightNeighbours) {
  // The bottom of a 100 x 50 rectangle in three collinear pieces (45, 5, 50),
  // then a 5 mm chamfer at the top left corner and a 2 mm piece of the right side.
  const Polygon split = ring({{0, 0}, {45, 0}, {50, 0}, {100, 0}, {100, 48}, {100, 50}, {5, 50}, {0, 45}});
  // Edge 1 (5 mm between straight neighbours) stays; the 2 mm piece of the
  // right side (edge 4) and the 7.07 mm chamfer (edge 6) do not.
  EXPECT_EQ(edge_indices(candidates(split)), (std::vector<std::size_t>{0, 1, 2, 3, 5, 7}));
  // A tab width of 1 makes the chamfer long enough (5 >= 1 + 3).
  EXPECT_EQ(edge_indices(candidates(split, {}, {}, 1.0)), (std::vector<std::size_t>{0, 1, 2, 3, 5, 6, 7}));
}

TEST(TabEdgeCandidates, ArcEdgesNeverCarryTabs) {
  const Polygon disc = Polygon::circle(0, 0, 50).value();
  EXPECT_TRUE(candidates(disc).empty());
  // A 100 x 60 slot with round ends: only its two straight sides.
  const EdgeArc s = EdgeArc::straight();
  // The arcs turn about (70, 30) and (30, 30) with radius 30, so the ends reach x = 100 and x = 0.
  // They are edges 1 and 3.
  const Polygon slot = Polygon::with_arcs({{30, 0}, {70, 0}, {70, 60}, {30, 60}},
                                          {s, EdgeArc::arc({70, 30}, false), s, EdgeArc::arc({30, 30}, false)})
                           .value();
  EXPECT_EQ(edge_indices(candidates(slot)), (std::vector<std::size_t>{0, 2}));
  // Between the arcs, the straight sides continue the arcs' tangents, so even
  // a 4 mm side qualifies.
  const Polygon short_slot = Polygon::with_arcs({{30, 0}, {34, 0}, {34, 60}, {30, 60}},
                                                {s, EdgeArc::arc({34, 30}, false), s, EdgeArc::arc({30, 30}, false)})
                                 .value();
  // By length alone 4 mm falls short of 6 + 3 = 9, so these sides pass only through the neighbour
  // rule.
  EXPECT_EQ(edge_indices(candidates(short_slot)), (std::vector<std::size_t>{0, 2}));
}

// A 120 x 80 panel whose top edge is a finger comb: tops at y = 80 and
// bottoms at y = 77, 10 mm each, from x = 10 to x = 110.
Polygon comb_panel() {
  std::vector<Point> v = {{0, 0}, {120, 0}, {120, 80}, {110, 80}};
  double x = 110;
  bool top = true;
  // Ten steps from right to left, starting with a top: 110 to 100 at y = 80, 100 to 90 at y = 77,
  // and so on until the last bottom ends at x = 10. Each edge's first point therefore has the
  // larger x.
  while (x > 10) {
    const double y = top ? 80 : 77;
    v.push_back({x, y});
    x -= 10;
    v.push_back({x, y});
    top = !top;
  }
  v.push_back({10, 80});
  v.push_back({0, 80});
  // Drop repeated points where a top meets the panel's own top corners.
  std::vector<Point> clean;
  // (110, 80) is added before the loop and again by its first step; kept twice it would make an
  // edge of zero length and shift the later indices.
  for (const Point& p : v) {
    if (clean.empty() || !(clean.back() == p)) clean.push_back(p);
  }
  return ring(std::move(clean));
}

TEST(TabEdgeCandidates, CombTestsDropNotchBottomsButKeepTabMarkedEdges) {
  const Polygon panel = comb_panel();
  const auto& v = panel.vertices();
  std::vector<std::size_t> bottoms;
  std::vector<std::size_t> tops;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % v.size()];
    if (a.y == 77 && b.y == 77) bottoms.push_back(i);
    // The bounds on x leave out the pieces towards the panel's ends, such as 110 to 100, which
    // have no notch on one side. Four tops remain: 90 to 80, 70 to 60, 50 to 40 and 30 to 20.
    if (a.y == 80 && b.y == 80 && a.x < 110 && b.x > 10) tops.push_back(i);
  }
  ASSERT_EQ(bottoms.size(), 5u);
  ASSERT_EQ(tops.size(), 4u);
  const auto has = [](const std::vector<TabEdge>& edges, std::size_t i) {
    for (const TabEdge& e : edges) {
      if (e.edge == i) return true;
    }
    return false;
  };
  const std::vector<TabEdge> plain = candidates(panel);
  // The first option turns the comb tests on, the second skips scale marks. Without the comb tests
  // the 10 mm bottoms pass, being longer than 9 mm.
  const std::vector<TabEdge> comb = candidates(panel, {}, TabEdgeOptions{true, false});
  for (std::size_t i : bottoms) {
    EXPECT_TRUE(has(plain, i)) << i;
    EXPECT_FALSE(has(comb, i)) << i;
  }
  // The finger tops stand between notches (a comb gap), so they stay.
  for (std::size_t i : tops) EXPECT_TRUE(has(comb, i)) << i;
  EXPECT_TRUE(has(comb, 0));

  // A tab mark over one bottom keeps it even with the comb tests.
  const Point from = v[bottoms[2]];
  const Point to = v[(bottoms[2] + 1) % v.size()];
  const std::vector<TabEdge> marked = candidates(panel, {EdgeMark{from, to, true, false}}, TabEdgeOptions{true, false});
  EXPECT_TRUE(has(marked, bottoms[2]));
  EXPECT_FALSE(has(marked, bottoms[1]));

  // On a piece no more than 60 mm on its shorter side the comb tests do not apply.
  std::vector<Point> low = v;
  // 80 becomes 60 and 77 becomes 57, so the shorter side is exactly at the 60 mm limit. No point
  // is added or removed, which keeps the indices in bottoms valid.
  for (Point& p : low) p.y = p.y > 40 ? p.y - 20 : p.y;
  const std::vector<TabEdge> small = candidates(ring(low), {}, TabEdgeOptions{true, false});
  for (std::size_t i : bottoms) EXPECT_TRUE(has(small, i)) << i;
}

// A mark's two flags are tab, then scale. A tab mark keeps the edge even if it is a scale mark
// too, a scale mark alone drops it unless such marks are skipped, and a plain mark drops it
// whether it stands before or after a tab mark. Only edge 0 lies under the marks, so edges 1 to 3
// stay throughout.
TEST(TabEdgeCandidates, EdgeMarksDecideInOrder) {
  const Polygon outline = rect(0, 0, 100, 50);
  const EdgeMark tab{{-5, 0}, {105, 0}, true, false};
  const EdgeMark scale{{0, 0}, {100, 0}, false, true};
  const EdgeMark tab_scale{{0, 0}, {100, 0}, true, true};
  const EdgeMark plain{{0, 0}, {100, 0}, false, false};
  const EdgeMark partial{{10, 0}, {100, 0}, false, false};  // misses the edge's start
  // Lies 5e-5 off the edge, half the tolerance, so it still counts as on it.
  const EdgeMark near{{0, 5e-5}, {100, 5e-5}, false, false};
  struct Case {
    const char* what;
    std::vector<EdgeMark> marks;
    bool skip_scale_marks;
    bool bottom_kept;
  };
  const Case cases[] = {
      {"tab mark", {tab}, false, true},
      {"scale mark", {scale}, false, false},
      {"scale mark skipped", {scale}, true, true},
      {"tab and scale mark", {tab_scale}, false, true},
      {"tab and scale mark skipped", {tab_scale}, true, true},
      {"plain mark", {plain}, false, false},
      {"tab then plain", {tab, plain}, false, false},
      {"plain then tab", {plain, tab}, false, false},
      {"mark covering part of the edge", {partial}, false, true},
      {"mark within 1e-4", {near}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TabEdge> edges = candidates(outline, c.marks, TabEdgeOptions{false, c.skip_scale_marks});
    EXPECT_EQ(edge_indices(edges), c.bottom_kept ? (std::vector<std::size_t>{0, 1, 2, 3})
                                                 : (std::vector<std::size_t>{1, 2, 3}));
  }
}

PartGeometry square(double x, double y, double w, double h) { return PartGeometry("sq", rect(x, y, w, h), 3.0); }

// The facing edges run opposite ways: edge 1 of the left square goes up from (100, 0), edge 3 of
// the right one down from (105, 100). The contact at y = 22 is therefore at t = 0.22 on one and 1
// - 0.22 = 0.78 on the other. The ids 3 and 9 must come back unchanged.
TEST(FacingEdgeContacts, TwoSquaresFiveMillimetresApart) {
  const std::vector<Bridge> contacts =
      facing_edge_contacts(square(0, 0, 100, 100), 3, square(105, 0, 100, 100), 9, 6.0);
  ASSERT_EQ(contacts.size(), 2u);
  const Bridge expected[] = {
      {3, 9, TabSite{{100, 22}, {1, 0}, 1, 0.22, 100, SiteKind::Prime, Side::PlusX, true},
       TabSite{{105, 22}, {-1, 0}, 3, 0.78, 100, SiteKind::Prime, Side::MinusX, true}},
      {3, 9, TabSite{{100, 78}, {1, 0}, 1, 0.78, 100, SiteKind::Prime, Side::PlusX, true},
       TabSite{{105, 78}, {-1, 0}, 3, 0.22, 100, SiteKind::Prime, Side::MinusX, true}},
  };
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(contacts[k].piece_a, 3u);
    EXPECT_EQ(contacts[k].piece_b, 9u);
    for (auto [got, want] : {std::pair{contacts[k].site_a, expected[k].site_a},
                             std::pair{contacts[k].site_b, expected[k].site_b}}) {
      EXPECT_NEAR(got.point.x, want.point.x, 1e-12);
      EXPECT_NEAR(got.point.y, want.point.y, 1e-12);
      EXPECT_EQ(got.normal, want.normal);
      EXPECT_EQ(got.edge, want.edge);
      EXPECT_NEAR(got.t, want.t, 1e-12);
      EXPECT_EQ(got.edge_length, want.edge_length);
      EXPECT_EQ(got.kind, SiteKind::Prime);
      EXPECT_EQ(got.side, want.side);
      EXPECT_TRUE(got.holds);
    }
  }
}

// A gap of 12 mm still gives contacts, 13 mm and touching pieces give none. A shared stretch of 40
// mm is too short, while 70 mm gets a single contact in its middle: from y = 30 to y = 100 that is
// 65.
TEST(FacingEdgeContacts, GapStretchAndCount) {
  std::vector<double> eight;  // the most positions an edge gets, evenly from 22 to 378
  // Seven steps of 356 / 7, about 50.86 mm, which leave 22 mm free at both ends of the 400 mm
  // edge.
  for (int k = 0; k < 8; ++k) eight.push_back(22 + k * 356.0 / 7);
  struct Case {
    const char* what;
    PartGeometry first;
    PartGeometry second;
    std::vector<double> positions;  // along the first piece's edge
  };
  const Case cases[] = {
      {"13 mm apart", square(0, 0, 100, 100), square(113, 0, 100, 100), {}},
      {"touching", square(0, 0, 100, 100), square(100, 0, 100, 100), {}},
      {"40 mm squares", square(0, 0, 40, 40), square(45, 0, 40, 40), {}},
      {"40 mm shared", square(0, 0, 100, 100), square(105, 60, 100, 100), {}},
      {"70 mm shared", square(0, 0, 100, 100), square(105, 30, 100, 100), {65}},
      {"12 mm apart", square(0, 0, 100, 100), square(112, 0, 100, 100), {22, 78}},
      {"400 mm edges", square(0, 0, 50, 400), square(55, 0, 50, 400), eight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Bridge> contacts = facing_edge_contacts(c.first, 0, c.second, 1, 6.0);
    ASSERT_EQ(contacts.size(), c.positions.size());
    for (std::size_t k = 0; k < contacts.size(); ++k) {
      EXPECT_NEAR(contacts[k].site_a.point.y, c.positions[k], 1e-9);
      EXPECT_NEAR(contacts[k].site_b.point.x - contacts[k].site_a.point.x, c.second.outline.bounds().min_x - 
                  c.first.outline.bounds().max_x, 1e-12);
    }
  }
}

TEST(RepeatContacts, GapsOnBothAxes) {
  // Placed off the origin on purpose of the check: a copy shifted by max_x + gap = 115 instead of
  // width + gap = 105 would leave 15 mm between the pieces and turn the first answer to false.
  const PartGeometry piece = square(10, 20, 100, 100);
  for (RepeatAxis axis : {RepeatAxis::X, RepeatAxis::Y}) {
    SCOPED_TRACE(axis == RepeatAxis::X ? "x" : "y");
    for (auto [gap, expected] : {std::pair{5.0, true}, {13.0, false}, {0.0, false}, {12.0, true}}) {
      SCOPED_TRACE(gap);
      auto answer = repeat_contacts(piece, 6.0, gap, axis);
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      EXPECT_EQ(*answer, expected);
    }
  }
  // A narrow strip only meets its copy along its long sides.
  const PartGeometry strip = square(0, 0, 200, 30);
  EXPECT_TRUE(*repeat_contacts(strip, 6.0, 5.0, RepeatAxis::Y));
  // Along x the 30 mm ends face each other, shorter than the 40 mm stretch that already gets no
  // contact between two pieces.
  EXPECT_FALSE(*repeat_contacts(strip, 6.0, 5.0, RepeatAxis::X));

  PartGeometry broken = square(0, 0, 100, 100);
  // The hole goes in with nothing else updated to match, and the mismatch has to surface as an
  // error, not as a plain "no contact".
  broken.holes.push_back(rect(10, 10, 5, 5));
  auto failed = repeat_contacts(broken, 6.0, 5.0, RepeatAxis::X);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "block/glyph tokens must be parallel to their geometry");
}

// Tangents follow the direction of travel, so at (10, 0) the counter-clockwise arc sets off
// upwards and the clockwise one downwards. Indices wrap at the edge count: with two edges, 3 means
// edge 1 and 2 means edge 0.
TEST(EdgeTangent, StraightAndArcEdgesBothWaysWithWrappedIndices) {
  // A half disc of radius 10 about the origin: edge 0 the counter-clockwise arc
  // from (10, 0) over the top to (-10, 0), edge 1 the diameter back.
  const Polygon half =
      Polygon::with_arcs({{10, 0}, {-10, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()}).value();
  // The lower half disc run clockwise: edge 0 the diameter, edge 1 the arc
  // clockwise from (10, 0) under the origin back to (-10, 0).
  const Polygon cw =
      Polygon::with_arcs({{-10, 0}, {10, 0}}, {EdgeArc::straight(), EdgeArc::arc({0, 0}, true)}).value();
  struct Case {
    const Polygon* contour;
    std::size_t edge;
    bool at_start;
    Point want;
  };
  const Case cases[] = {
      {&half, 0, true, {0, 1}},   {&half, 0, false, {0, -1}}, {&half, 1, true, {1, 0}},
      {&half, 3, false, {1, 0}},  {&half, 2, true, {0, 1}},   {&cw, 1, true, {0, -1}},
      {&cw, 1, false, {0, 1}},    {&cw, 0, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << (c.at_start ? " start" : " end"));
    const Point got = edge_tangent(*c.contour, c.edge, c.at_start);
    EXPECT_NEAR(got.x, c.want.x, 1e-12);
    EXPECT_NEAR(got.y, c.want.y, 1e-12);
  }
  // Edge 0 joins two equal points and has no direction; the answer is a zero vector, not the NaN
  // that dividing by its length would give.
  EXPECT_EQ(edge_tangent(ring({{0, 0}, {0, 0}, {5, 0}}), 0, true), (Point{0, 0}));
}

// The component of larger size picks the axis and a tie goes to x, as (0.6, -0.6) shows. A test of
// the sign bit would get (-0.0, 0.0) wrong, since negative zero has that bit set.
TEST(TabSide, LargerComponentWithZeroAndNegativeZeroNotNegative) {
  struct Case {
    Point normal;
    Side want;
  };
  const Case cases[] = {{{1, 0}, Side::PlusX},          {{-1, 0}, Side::MinusX},  {{0, 1}, Side::PlusY},
                        {{0, -1}, Side::MinusY},        {{0.6, -0.6}, Side::PlusX}, {{-0.6, 0.6}, Side::MinusX},
                        {{-0.0, 0.0}, Side::PlusX},     {{0.1, -0.9}, Side::MinusY}, {{0.0, -0.0}, Side::PlusX},
                        {{-1e-9, 0.5}, Side::PlusY}};
  for (const Case& c : cases) EXPECT_EQ(tab_side(c.normal), c.want) << c.normal.x << ", " << c.normal.y;
}

}  // namespace
}  // namespace kolvo::part
