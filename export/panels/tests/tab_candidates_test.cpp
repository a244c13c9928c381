/*
 * Checks where possible tab sites are placed along a contour, of which kind they are, and which
 * marked lines, flags or panel stock change them. The first tests compare single edges and arcs
 * with fractions worked out by hand, mostly for a cutter of 6. The last one sweeps seeded random
 * contours in both windings and tests each site against distances and point location computed
 * separately from the site code. Sites are compared by index in many places, so the order in which
 * they are returned is part of what is tested.
 */
#include "export/panels/tab_candidates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "export/panels/tests/tab_shapes.h"
#include "geometry/measures.h"
#include "geometry/point_location.h"
#include "geometry/polygon_set.h"

namespace kolvo::exporting {
namespace tab_candidates_test {

using namespace test_shapes;
using geometry::Location;
using part::EdgeMark;

constexpr double kPi = std::numbers::pi;

// No marked lines, no flags and no panel: arcs then give no sites, and every site counts as
// holding.
std::vector<TabSite> straight_candidates(const Polygon& contour, double d = 6.0) {
  return tab_site_candidates(contour, {}, 0, d, nullptr);
}

// The values agree with the larger of 22 and 1.25 times the cutter: 20 gives 25, 6.35 would give
// about 7.9 and is raised to 22, and 17.6 sits where the two meet.
TEST(TabEndMargin, AtLeast22) {
  EXPECT_EQ(tab_end_margin(6.35), 22.0);
  EXPECT_EQ(tab_end_margin(20.0), 25.0);
  EXPECT_EQ(tab_end_margin(17.6), 22.0);
}

TEST(TabSiteCandidates, StraightEdgeSitesByLength) {
  struct Case {
    const char* name;
    Polygon contour;
    std::vector<double> edge0_t;  // the fractions of the sites on edge 0
    SiteKind kind;                // theirs
  };
  std::vector<double> eight;
  // The free length is 300 - 2 x 22 = 256, and eight sites split it into seven steps of about
  // 36.57, with the first at 22 and the last at 278.
  for (int i = 0; i < 8; ++i) eight.push_back((22.0 + 256.0 * i / 7.0) / 300.0);
  // An edge shorter than two margins, 44, gets one site at its middle. The 40 wide contour is 100
  // high so that a long edge exists; otherwise its bottom edge would be `Longest` and not `Short`.
  // At 47 the free 3 still takes three sites, at 22, 23.5 and 25.
  const Case cases[] = {
      {"40 long: short", rect(0, 0, 40, 100), {0.5}, SiteKind::Short},
      {"44 long: free 0, one site", rect(0, 0, 44, 10), {0.5}, SiteKind::Prime},
      {"47 long: free 3, three sites", rect(0, 0, 47, 10), {22.0 / 47, 23.5 / 47, 25.0 / 47}, SiteKind::Prime},
      {"300 long: 9 cut to 8", rect(0, 0, 300, 100), eight, SiteKind::Prime},
      {"100 long: free 56, 2 raised to 3", rect(0, 0, 100, 10), {0.22, 0.5, 0.78}, SiteKind::Prime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TabSite> on_edge0;
    for (const TabSite& s : straight_candidates(c.contour)) {
      if (s.edge == 0) on_edge0.push_back(s);
    }
    ASSERT_EQ(on_edge0.size(), c.edge0_t.size());
    for (std::size_t i = 0; i < on_edge0.size(); ++i) {
      EXPECT_NEAR(on_edge0[i].t, c.edge0_t[i], 1e-15);
      EXPECT_EQ(on_edge0[i].kind, c.kind);
      EXPECT_EQ(on_edge0[i].normal, (Point{0, -1}));
      EXPECT_EQ(on_edge0[i].side, Side::MinusY);
      // Edge 0 is the bottom side and starts at x = 0, so max_x equals its length.
      EXPECT_EQ(on_edge0[i].edge_length, c.contour.bounds().max_x);
      EXPECT_TRUE(on_edge0[i].holds);
    }
  }
}

TEST(TabSiteCandidates, LongestOfShortEdgesTiesIncluded) {
  // Every edge shorter than 44 and none a tip: the longest ones, ties within
  // 1e-6 included, are `Longest`, the others `Short`.
  const Polygon quad = ring({{0, 0}, {40, 0}, {40, 30}, {0 + 4e-7, 30}});
  const std::vector<TabSite> sites = straight_candidates(quad);
  ASSERT_EQ(sites.size(), 4u);
  EXPECT_EQ(sites[0].kind, SiteKind::Longest);
  EXPECT_EQ(sites[1].kind, SiteKind::Short);
  EXPECT_EQ(sites[2].kind, SiteKind::Longest);  // 39.9999996 long
  EXPECT_EQ(sites[3].kind, SiteKind::Short);
  // A rectangle with one long side: no edge is `Longest`.
  for (const TabSite& s : straight_candidates(rect(0, 0, 60, 30))) {
    EXPECT_EQ(s.kind, s.edge % 2 == 0 ? SiteKind::Prime : SiteKind::Short) << s.edge;
  }
}

TEST(TabSiteCandidates, FingerTipOnAnAllowingLine) {
  // A finger 20 wide standing 10 up from a 100 x 30 base; its end face is edge 4.
  const Polygon finger = ring({{0, 0}, {100, 0}, {100, 30}, {60, 30}, {60, 40}, {40, 40}, {40, 30}, {0, 30}});
  // Returns the kind of the first site on the end face. If there is none, the failure is recorded
  // and ScaleEdge is returned, a kind that no check below expects, so the comparison fails too.
  const auto kind_on = [&](const std::vector<EdgeMark>& lines, std::uint32_t flags) {
    for (const TabSite& s : tab_site_candidates(finger, lines, flags, 6.0, nullptr)) {
      if (s.edge == 4) return s.kind;
    }
    ADD_FAILURE() << "no site on the end face";
    return SiteKind::ScaleEdge;
  };
  // The mark runs from x = 40 to 60 while edge 4 runs from 60 to 40: a line matches an edge
  // whichever way it is drawn.
  const EdgeMark allowing{{40, 40}, {60, 40}, true, false};
  const EdgeMark allowing_scale{{40, 40}, {60, 40}, true, true};
  // Unmarked, the 20 long face is under 44 and the base has longer edges, hence `Short`.
  EXPECT_EQ(kind_on({}, 0), SiteKind::Short);
  EXPECT_EQ(kind_on({allowing}, 0), SiteKind::Prime);
  EXPECT_EQ(kind_on({allowing_scale}, 0), SiteKind::Prime);
  // With bit 8 a scale line does not count for the tip mark.
  EXPECT_EQ(kind_on({allowing_scale}, kSkipScaleLines), SiteKind::Short);
  // A forbidding line after the allowing one drops the face.
  const EdgeMark forbidding{{30, 40}, {70, 40}, false, false};
  const std::vector<EdgeMark> both{allowing, forbidding};
  for (const TabSite& s : tab_site_candidates(finger, both, 0, 6.0, nullptr)) EXPECT_NE(s.edge, 4u);
}

TEST(TabSiteCandidates, ForbiddingLinesWithAndWithoutBit8) {
  const Polygon bar = rect(0, 0, 100, 50);
  const Polygon ends = obround(0, 0, 40, 10);
  // Overhangs the bottom edge by 1 at both ends; a line may be longer than the edge it marks.
  const EdgeMark plain{{-1, 0}, {101, 0}, false, false};
  const EdgeMark scale{{-1, 0}, {101, 0}, false, true};
  // The chord of the right end, from the arc's start (40, 0) to its end (40, 20). An arc is marked
  // by a line between its end points, although its middle lies 10 away at (50, 10).
  const EdgeMark right_end{{40, 0}, {40, 20}, false, false};
  const EdgeMark right_end_scale{{40, 0}, {40, 20}, false, true};
  const EdgeMark right_end_allowing{{40, 0}, {40, 20}, true, false};
  const auto count_on = [](const Polygon& c, std::vector<EdgeMark> lines, std::uint32_t flags, std::size_t edge) {
    std::size_t n = 0;
    for (const TabSite& s : tab_site_candidates(c, lines, flags, 6.0, nullptr)) n += s.edge == edge;
    return n;
  };
  EXPECT_EQ(count_on(bar, {}, 0, 0), 3u);
  EXPECT_EQ(count_on(bar, {plain}, 0, 0), 0u);
  // Bit 8 passes over scale lines alone, so a plain forbidding line still removes the sites.
  EXPECT_EQ(count_on(bar, {plain}, kSkipScaleLines, 0), 0u);
  EXPECT_EQ(count_on(bar, {scale}, 0, 0), 0u);
  EXPECT_EQ(count_on(bar, {scale}, kSkipScaleLines, 0), 3u);
  EXPECT_EQ(count_on(ends, {}, kArcCandidates, 1), 3u);
  EXPECT_EQ(count_on(ends, {right_end}, kArcCandidates, 1), 0u);
  EXPECT_EQ(count_on(ends, {right_end_scale}, kArcCandidates, 1), 0u);
  EXPECT_EQ(count_on(ends, {right_end_scale}, kArcCandidates | kSkipScaleLines, 1), 3u);
  // An allowing line does not shield the arc from a forbidding one listed after it, and by itself,
  // in the next check, it leaves the usual three sites.
  EXPECT_EQ(count_on(ends, {right_end_allowing, right_end}, kArcCandidates, 1), 0u);
  EXPECT_EQ(count_on(ends, {right_end_allowing}, kArcCandidates, 1), 3u);
}

TEST(TabSiteCandidates, ArcSites) {
  struct Case {
    const char* name;
    Polygon contour;
    std::size_t edge;
    // In the order returned: the middle first, then the two ends, of which either may come first
    // depending on the arc. They are compared by index, so sorting them by t would break the test.
    std::vector<double> fractions;  // empty: no site on that arc
  };
  const double m = 0.03 / kPi;  // the margin 1.5 / 50 of a half circle, as a fraction
  const double e = 0.15 / kPi;  // 1.5 / 10
  const double q = 0.05 / (kPi / 2);  // 1.5 / 30 of a quarter turn
  // The end sites lie 1.5 of arc length in from each end. On a quarter turn the same length is
  // twice the fraction it is on a half turn, hence m * 2 in the last case. The obround's end gets
  // sites although its radius of 10 is below the margin of 22, unlike the radius-5 corner.
  const Case cases[] = {
      {"a radius-5 corner of a rounded rectangle", rounded_rect(0, 0, 100, 60, 5), 1, {}},
      {"a radius-30 corner, not below the margin, joining smoothly", rounded_rect(0, 0, 100, 80, 30), 1, {0.5, 1 - q, q}},
      {"the first half of a two-arc circle", two_arc_circle(0, 0, 50), 0, {0.5, m, 1 - m}},
      {"its second half", two_arc_circle(0, 0, 50), 1, {0.5, 1 - m, m}},
      {"an obround's right end", obround(0, 0, 40, 10), 1, {0.5, 1 - e, e}},
      {"a quarter of a four-arc circle", four_arc_circle(0, 0, 50), 0, {0.5, m * 2, 1 - m * 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TabSite> on_arc;
    for (const TabSite& s : tab_site_candidates(c.contour, {}, kArcCandidates, 6.0, nullptr)) {
      if (s.edge == c.edge && s.kind == SiteKind::Arc) on_arc.push_back(s);
    }
    ASSERT_EQ(on_arc.size(), c.fractions.size());
    for (std::size_t i = 0; i < on_arc.size(); ++i) EXPECT_NEAR(on_arc[i].t, c.fractions[i], 1e-12) << i;
  }
  std::vector<TabSite> corner;
  for (const TabSite& s : tab_site_candidates(rounded_rect(0, 0, 100, 80, 30), {}, kArcCandidates, 6.0, nullptr)) {
    if (s.edge == 1) corner.push_back(s);
  }
  ASSERT_EQ(corner.size(), 3u);
  // Length along the arc, 30 x pi / 2, and not the chord. The corner's centre is (70, 30) and it
  // turns from -90 to 0 degrees, so its middle is at -45.
  EXPECT_NEAR(corner[0].edge_length, 15 * kPi, 1e-12);
  EXPECT_NEAR(corner[0].point.x, 70 + 30 * std::cos(-kPi / 4), 1e-9);
  EXPECT_NEAR(corner[0].point.y, 30 + 30 * std::sin(-kPi / 4), 1e-9);
  // The obround's middle site faces +x.
  const std::vector<TabSite> ends = tab_site_candidates(obround(0, 0, 40, 10), {}, kArcCandidates, 6.0, nullptr);
  const TabSite* middle = nullptr;
  for (const TabSite& s : ends) {
    // Compares t exactly, so the middle site must be 0.5 to the last bit; otherwise the pointer
    // stays null and the assertion below stops the test before it is used.
    if (s.edge == 1 && s.t == 0.5) middle = &s;
  }
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR(middle->point.x, 50, 1e-12);
  EXPECT_NEAR(middle->point.y, 10, 1e-12);
  EXPECT_NEAR(middle->normal.x, 1, 1e-12);
  EXPECT_EQ(middle->side, Side::PlusX);
  // Without bit 16 no arc gives a site.
  for (const TabSite& s : straight_candidates(obround(0, 0, 40, 10))) EXPECT_NE(s.kind, SiteKind::Arc);
}

TEST(TabSiteCandidates, ReachVerdictsWithAPanel) {
  // A 100 x 50 piece with stock only to its right: the site there holds, the
  // others do not, and none is dropped.
  const Polygon piece = rect(20, 20, 100, 50);
  PanelContext panel;
  // The piece ends at x = 120, so the stock begins 5 beyond its right side.
  panel.stock = geometry::PolygonSet({rect(125, 0, 50, 100)});
  panel.board_w = 200;
  panel.board_l = 100;
  panel.twice_cutter = 12;
  const std::vector<TabSite> free = tab_site_candidates(piece, {}, 0, 6.0, nullptr);
  const std::vector<TabSite> judged = tab_site_candidates(piece, {}, 0, 6.0, &panel);
  ASSERT_EQ(free.size(), judged.size());
  for (std::size_t i = 0; i < free.size(); ++i) {
    EXPECT_TRUE(free[i].holds);
    EXPECT_EQ(judged[i].holds, judged[i].side == Side::PlusX) << i;
    // With the verdict set back to true, the comparison shows that the panel changed nothing else
    // about the site.
    TabSite same = judged[i];
    same.holds = true;
    EXPECT_EQ(same, free[i]);
  }
}

// --- Invariants over seeded contours ------------------------------------------

struct Named {
  std::string name;
  Polygon contour;
};

std::vector<Named> seeded_contours(std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Takes the generator by reference, so each call moves it on. Adding or reordering draws changes
  // the later shapes of the same seed.
  const auto u = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  std::vector<Named> out;
  const double x = u(-50, 50);
  const double y = u(-50, 50);
  const double w = u(12, 400);
  const double h = u(12, 400);
  out.push_back({"rectangle", rect(x, y, w, h)});
  out.push_back({"L", l_shape(x, y, w, h, w * u(0.2, 0.8), h * u(0.2, 0.8))});
  // The radius is at most 0.45 of the shorter side, so two corners never use up a side and some
  // straight edge remains between them.
  out.push_back({"rounded rectangle", rounded_rect(x, y, w, h, std::min(w, h) * u(0.05, 0.45))});
  out.push_back({"obround", obround(x, y, w, u(5, 80))});
  out.push_back({"two-arc circle", two_arc_circle(x, y, u(5, 200))});
  out.push_back({"four-arc circle", four_arc_circle(x, y, u(5, 200))});
  // Half the width is added to the height, which keeps it above the 0.45 w given for the bite
  // however small h is.
  out.push_back({"rectangle with a bite", bitten_rect(x, y, w, h + 0.5 * w, 0.45 * w)});
  // The count is taken before the loop because the loop appends to the same vector; testing
  // out.size() instead would never end.
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) out.push_back({out[i].name + ", clockwise", out[i].contour.reversed()});
  return out;
}

// How far p lies from edge i of the contour, arcs by their circles; and the edge's length.
std::pair<double, double> edge_distance_and_length(const Polygon& c, std::size_t i, Point p) {
  const auto& v = c.vertices();
  const Point a = v[i];
  const Point b = v[(i + 1) % v.size()];
  if (!c.segments().empty() && c.segments()[i].is_arc()) {
    const geometry::EdgeSegment& s = c.segments()[i];
    // Measures to the full circle, so a point past the arc's ends would also give 0. The sweep is
    // signed, hence its absolute value in the length.
    return {std::fabs(geometry::distance(p, s.centre) - s.radius), s.radius * std::fabs(s.sweep)};
  }
  return {geometry::distance_to_segment(p, a, b), geometry::distance(a, b)};
}

TEST(TabSiteCandidates, InvariantsOverSeededContours) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    for (const Named& c : seeded_contours(seed)) {
      for (const std::uint32_t flags : {0u, kArcCandidates, kArcCandidates | kShapeTest}) {
        // The first two cutters share the end margin of 22; 20 raises it to 25.
        for (const double d : {3.175, 6.0, 20.0}) {
          SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed << ", flags " << flags << ", d " << d);
          const std::vector<TabSite> sites = tab_site_candidates(c.contour, {}, flags, d, nullptr);
          bool in_arcs = false;
          for (std::size_t k = 0; k < sites.size(); ++k) {
            const TabSite& s = sites[k];
            // Asserted, because the index is used to read the contour right after.
            ASSERT_LT(s.edge, c.contour.size());
            const auto [off, length] = edge_distance_and_length(c.contour, s.edge, s.point);
            EXPECT_LE(off, 1e-9);
            EXPECT_NE(geometry::locate_point(c.contour, s.point.x, s.point.y), Location::Inside);
            EXPECT_GE(s.t, 0.0);
            EXPECT_LE(s.t, 1.0);
            EXPECT_NEAR(s.edge_length, length, 1e-9 * std::max(1.0, length));
            EXPECT_NEAR(geometry::norm(s.normal), 1.0, 1e-12);
            // A step of 0.1 along the normal has to leave the contour, for clockwise contours as
            // well, so the normal must point outwards whichever way the contour runs.
            const Point out = s.point + s.normal * 0.1;
            EXPECT_EQ(geometry::locate_point(c.contour, out.x, out.y), Location::Outside);
            EXPECT_EQ(s.side, part::tab_side(s.normal));
            EXPECT_TRUE(s.holds);
            // Straight sites first, edge by edge, by increasing t; then the arcs' in edge order.
            const bool arc = s.kind == SiteKind::Arc;
            EXPECT_TRUE(arc || !in_arcs) << "a straight site after an arc site";
            // The first arc site is not compared with the one before it, since edge numbers may
            // start again from a lower one there. Between arc sites only the edge order is
            // checked, as t does not rise along an arc's list.
            if (arc && !in_arcs) {
              in_arcs = true;
            } else if (k > 0) {
              EXPECT_LE(sites[k - 1].edge, s.edge);
              if (!arc && sites[k - 1].edge == s.edge) {
                EXPECT_LT(sites[k - 1].t, s.t);
              }
            }
          }
          EXPECT_EQ(sites, tab_site_candidates(c.contour, {}, flags, d, nullptr));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::exporting
