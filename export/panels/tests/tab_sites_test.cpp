/*
 * Tests the arithmetic behind tab choice: how much of the bounds a set of sites covers, whether a
 * candidate may stand beside the chosen ones, and the score that combines both. A site that does
 * not fit scores 0; otherwise a side still without a tab earns a bonus on top of the gain in
 * coverage. The last tests cover storing bridge sites in lists and sorting sites along the
 * outline.
 */
#include "export/panels/tab_sites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace tab_sites_test {

using geometry::Point;
using test_shapes::site;

TabGoal goal(double w, double h, double spacing = 30.0, std::uint64_t count = 4) {
  return TabGoal{{0, 0}, {w, h}, spacing, count};
}

TEST(HullArea, DegenerateSetsHaveNoArea) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    double area;
  };
  // An area needs three points off one line: 10 * 6 / 2 = 30 for the triangle. Clockwise input
  // still gives a positive area.
  const Case cases[] = {
      {"none", {}, 0.0},
      {"one", {{3, 4}}, 0.0},
      {"two", {{0, 0}, {10, 5}}, 0.0},
      {"collinear", {{0, 0}, {1, 1}, {5, 5}, {2, 2}}, 0.0},
      {"repeated", {{1, 1}, {1, 1}, {1, 1}}, 0.0},
      {"triangle", {{0, 0}, {10, 0}, {0, 6}}, 30.0},
      {"square with an inner point, clockwise", {{0, 0}, {0, 4}, {2, 2}, {4, 4}, {4, 0}}, 16.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(hull_area(c.points), c.area) << c.name;
}

TEST(SiteCoverage, FillRatioAndSpanTerm) {
  // Coverage is the hull's share of the bounds plus 0.001 times the share the x and y spans have
  // of width plus height. The small term tells sets without a hull apart; three corners give 2500
  // / 5000 + 0.001 = 0.501.
  const TabGoal g = goal(100, 50);
  EXPECT_EQ(site_coverage(g, {}), 0.0);
  const std::vector<TabSite> one{site(20, 10)};
  EXPECT_EQ(site_coverage(g, one), 0.0);  // no hull, no span
  const std::vector<TabSite> two{site(0, 0), site(100, 50)};
  EXPECT_DOUBLE_EQ(site_coverage(g, two), 0.001);  // the spans fill the bounds: 150 / 150
  const std::vector<TabSite> three{site(0, 0), site(100, 0), site(0, 50)};
  EXPECT_DOUBLE_EQ(hull_fill_ratio(g, three), 0.5);
  EXPECT_DOUBLE_EQ(site_coverage(g, three), 0.501);
  // A hull larger than the bounds fills them once.
  const std::vector<TabSite> wide{site(-50, -50), site(200, -50), site(200, 200), site(-50, 200)};
  EXPECT_EQ(hull_fill_ratio(g, wide), 1.0);
  // NaN coordinates are skipped in the spans.
  const std::vector<TabSite> with_nan{site(0, 0), site(std::nan(""), 50)};
  // Just the NaN x is dropped: the same site's y still counts, giving a span of 50.
  EXPECT_DOUBLE_EQ(site_coverage(g, with_nan), 0.001 * 50 / 150);
}

TEST(SiteCoverage, BoundsWithoutWidthOrHeightGiveZero) {
  const std::vector<TabSite> three{site(0, 0), site(100, 0), site(0, 50)};
  // The sites have a hull of 2500, so the zeros come from the bounds. One flat or negative
  // dimension is enough, even where width plus height stays positive, as with -5 and 50.
  for (const TabGoal& g : {goal(0, 50), goal(100, 0), goal(-5, 50), TabGoal{{10, 10}, {10, 10}, 30, 3}}) {
    EXPECT_EQ(hull_fill_ratio(g, three), 0.0);
    EXPECT_EQ(site_coverage(g, three), 0.0);
  }
}

TEST(FitsBeside, SpacingSameSiteAndEdgeLimit) {
  // The values fit a third of the spacing, but at least 3: 6 / 3 = 2 is raised to 3, while 30 / 3
  // = 10 stands.
  EXPECT_EQ(cross_side_spacing(goal(1, 1, 6)), 3.0);
  EXPECT_EQ(cross_side_spacing(goal(1, 1, 12)), 4.0);
  EXPECT_EQ(cross_side_spacing(goal(1, 1, 30)), 10.0);

  const TabGoal g = goal(100, 100, 30);
  const std::vector<TabSite> chosen{site(0, 0, Side::PlusX, 1, 0.1)};
  struct Case {
    const char* name;
    TabSite candidate;
    bool fits;
  };
  // Distances may fall short by 1e-6. A site counts as the same when its edge matches and t
  // differs by a hair, here 5e-10, even if its point is far away.
  const Case cases[] = {
      {"same side, spacing - 1e-6 away", site(30 - 1e-6, 0, Side::PlusX, 2), true},
      {"same side, 2e-6 closer", site(30 - 1e-6 - 2e-6, 0, Side::PlusX, 2), false},
      {"other side, 10 - 1e-6 away", site(0, 10 - 1e-6, Side::MinusY, 2), true},
      {"other side, 9.99 away", site(0, 9.99, Side::MinusY, 2), false},
      {"the same site far off", site(80, 80, Side::PlusX, 1, 0.1 + 5e-10), false},
      {"the same edge at another t", site(80, 80, Side::PlusX, 1, 0.2), true},
  };
  for (const Case& c : cases) EXPECT_EQ(fits_beside(c.candidate, chosen, g), c.fits) << c.name;

  // Three chosen sites on edge 7 refuse a fourth however far; two allow a third.
  std::vector<TabSite> on_edge{site(0, 0, Side::PlusX, 7, 0.1), site(0, 40, Side::PlusX, 7, 0.4)};
  const TabSite far = site(0, 200, Side::PlusX, 7, 0.9);
  EXPECT_TRUE(fits_beside(far, on_edge, g));
  on_edge.push_back(site(0, 80, Side::PlusX, 7, 0.6));
  // The nearest chosen site is 120 away, so it is the limit per edge that refuses this one.
  EXPECT_FALSE(fits_beside(far, on_edge, g));
  EXPECT_TRUE(fits_beside(site(0, 200, Side::PlusX, 8), on_edge, g));
}

TEST(SiteScore, SideBonusAndCoveredSides) {
  const TabGoal g = goal(100, 100, 10, 8);
  // A new side outranks everything even with no gain in coverage.
  const std::vector<TabSite> one{site(0, 0, Side::PlusX, 0)};
  // (Bounds without width: no set covers anything.)
  EXPECT_DOUBLE_EQ(site_score(site(0, 50, Side::PlusY, 1), one, goal(0, 100, 10, 8)), 11.0 + 1e-9);
  // The score is 10 for a new side, 1 for fewer than three chosen sites, and the gain: the x span
  // grows by 50 of 200, giving 0.00025.
  EXPECT_DOUBLE_EQ(site_score(site(50, 0, Side::PlusY, 1), one, g), 11.0 + 0.001 * 50 / 200);
  // A covered side below three sites: 1 plus the gain (at least 1e-9).
  EXPECT_DOUBLE_EQ(site_score(site(50, 0, Side::PlusX, 1), one, g), 1.0 + 0.001 * 50 / 200);
  // Not fitting scores 0.
  EXPECT_EQ(site_score(site(5, 0, Side::PlusX, 1), one, g), 0.0);

  // From three chosen sites on: 10 for a new side ...
  const std::vector<TabSite> three{site(0, 0, Side::PlusX, 0), site(100, 0, Side::PlusX, 1),
                                   site(0, 20, Side::PlusY, 2)};
  // The extra 1 is gone, and the gain is about 0.2 as the hull grows from 0.1 to 0.3 of the
  // bounds.
  EXPECT_GT(site_score(site(50, 50, Side::MinusX, 3), three, g), 10.0);
  EXPECT_LT(site_score(site(50, 50, Side::MinusX, 3), three, g), 11.0);
  // ... the gain alone for a covered side while the hull fills less than 0.85 ...
  const TabSite covered = site(100, 100, Side::PlusX, 3);
  const double gain = site_coverage(g, std::vector<TabSite>{three[0], three[1], three[2], covered}) -
                      site_coverage(g, three);
  EXPECT_GT(gain, 0.1);
  EXPECT_DOUBLE_EQ(site_score(covered, three, g), gain);
  // ... nothing for no real gain ...
  EXPECT_EQ(site_score(site(50, 5, Side::PlusX, 3), three, g), 0.0);
  // ... and nothing once the hull fills 0.85, here 0.9 of bounds smaller than the sites' spread.
  const TabGoal small{{0, 0}, {10, 10}, 3, 8};
  // Three sites inside the bounds could fill at most half of them, so these reach outside: 20 * 9
  // / 2 = 90 of 100.
  const std::vector<TabSite> big{site(0, 0, Side::PlusX, 0), site(20, 0, Side::PlusX, 1),
                                 site(0, 9, Side::PlusY, 2)};
  EXPECT_DOUBLE_EQ(hull_fill_ratio(small, big), 0.9);
  EXPECT_EQ(site_score(site(30, 30, Side::PlusX, 3), big, small), 0.0);
  EXPECT_GT(site_score(site(30, 30, Side::MinusY, 3), big, small), 10.0);
}

TEST(RecordBridgeSites, EachHalfUnlessListedOrOutOfRange) {
  std::vector<std::vector<TabSite>> lists(3);
  lists[0].push_back(site(10, 0, Side::PlusX, 4, 0.25));
  const Bridge b{0, 2, site(11, 0, Side::PlusX, 4, 0.25 + 5e-10), site(17, 0, Side::MinusX, 1, 0.75)};
  // The first half matches the listed site by edge and t, though its x differs, so it is not added
  // again.
  record_bridge_sites(b, lists);
  EXPECT_EQ(lists[0].size(), 1u);
  ASSERT_EQ(lists[2].size(), 1u);
  EXPECT_EQ(lists[2][0], b.site_b);
  record_bridge_sites(b, lists);
  EXPECT_EQ(lists[2].size(), 1u);

  const Bridge beyond{1, 9, site(0, 0, Side::PlusY, 0, 0.5), site(0, 5, Side::MinusY, 0, 0.5)};
  // Index 9 has no list, so that half is skipped while the other is still stored.
  record_bridge_sites(beyond, lists);
  ASSERT_EQ(lists[1].size(), 1u);
  EXPECT_EQ(lists[1][0], beyond.site_a);
}

TEST(SortedSitePositions, EdgeThenTotalOrderOfT) {
  const std::vector<TabSite> sites{site(0, 0, Side::PlusX, 2, 0.5), site(0, 0, Side::PlusX, 1, 0.7),
                                   site(0, 0, Side::PlusX, 1, -0.0), site(0, 0, Side::PlusX, 1, 0.0)};
  const std::vector<OutlineSpot> spots = sorted_site_positions(sites);
  ASSERT_EQ(spots.size(), 4u);
  const OutlineSpot want[] = {{1, -0.0}, {1, 0.0}, {1, 0.7}, {2, 0.5}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(spots[i].edge, want[i].edge);
    EXPECT_EQ(spots[i].t, want[i].t);
    // -0.0 equals 0.0, so comparing t alone could not show that -0.0 sorts first.
    EXPECT_EQ(std::signbit(spots[i].t), std::signbit(want[i].t)) << i;
  }
  EXPECT_TRUE(sorted_site_positions({}).empty());
}

}  // namespace
}  // namespace kolvo::exporting
