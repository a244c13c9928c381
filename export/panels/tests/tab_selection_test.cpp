/*
 * Tests the path from candidate tab sites to chosen ones: candidates are cut down to the better
 * kinds for each side, a choice is made under a count and a spacing, and a top-up adds weaker
 * kinds where too few sites came out. Selection and top-up both extend a list the caller owns, so
 * sites already in it count towards the goal. Several results are compared in order, since the
 * turn in which sides are served is part of what is tested.
 */
#include "export/panels/tab_selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "export/panels/tab_candidates.h"
#include "export/panels/tests/tab_shapes.h"

namespace kolvo::exporting {
namespace tab_selection_test {

using geometry::Point;
using test_shapes::site;

// Bounds run from the origin to (w, h), so the default centre is (50, 50).
TabGoal goal(std::uint64_t count, double spacing = 30.0, double w = 100, double h = 100) {
  return TabGoal{{0, 0}, {w, h}, spacing, count};
}

std::vector<Side> sides_of(const std::vector<TabSite>& sites) {
  std::vector<Side> sides;
  for (const TabSite& s : sites) sides.push_back(s.side);
  return sides;
}

TEST(PreferredCandidates, BestKindPerSide) {
  // Each site's edge number equals its place in the list, so edge numbers alone identify the
  // survivors.
  const std::vector<TabSite> mixed{
      site(0, 0, Side::PlusX, 0, 0.5, SiteKind::Short),     site(0, 1, Side::PlusX, 1, 0.5, SiteKind::Longest),
      site(0, 2, Side::PlusX, 2, 0.5, SiteKind::Prime),     site(0, 3, Side::PlusY, 3, 0.5, SiteKind::ScaleEdge),
      site(0, 4, Side::PlusY, 4, 0.5, SiteKind::Arc),       site(0, 5, Side::MinusX, 5, 0.5, SiteKind::Short),
      site(0, 6, Side::MinusY, 6, 0.5, SiteKind::Longest),  site(0, 7, Side::MinusY, 7, 0.5, SiteKind::Longest),
      site(0, 8, Side::PlusX, 8, 0.5, SiteKind::Prime),
  };
  std::vector<std::size_t> edges;
  for (const TabSite& s : preferred_candidates(mixed)) edges.push_back(s.edge);
  // PlusX keeps its two Prime sites, 2 and 8; PlusY falls back to ScaleEdge 3, its Arc being
  // barred while a Prime exists; MinusX has just a Short and drops out; MinusY keeps both Longest.
  // Input order is kept, so 8 comes last although it belongs to PlusX.
  EXPECT_EQ(edges, (std::vector<std::size_t>{2, 3, 6, 7, 8}));

  // Arcs take part only where no candidate anywhere is Prime or Longest.
  const std::vector<TabSite> arcs{site(0, 0, Side::PlusX, 0, 0.5, SiteKind::Arc), site(0, 1, Side::PlusY, 1, 0.5, SiteKind::Short),
                                  site(0, 2, Side::PlusY, 2, 0.5, SiteKind::Arc),
                                  site(0, 3, Side::MinusY, 3, 0.5, SiteKind::ScaleEdge),
                                  site(0, 4, Side::MinusY, 4, 0.5, SiteKind::Arc)};
  edges.clear();
  for (const TabSite& s : preferred_candidates(arcs)) edges.push_back(s.edge);
  // MinusY now keeps Arc 4 over ScaleEdge 3: once arcs may take part, they rank before scale
  // edges.
  EXPECT_EQ(edges, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_TRUE(preferred_candidates({site(0, 0, Side::PlusX, 0, 0.5, SiteKind::Short)}).empty());

  const std::vector<TabSite> scale{site(0, 0, Side::PlusX, 0, 0.5, SiteKind::ScaleEdge),
                                   site(0, 1, Side::PlusX, 1, 0.5, SiteKind::Prime)};
  EXPECT_EQ(sites_off_scale_edges(scale), (std::vector<TabSite>{scale[1]}));
}

TEST(SelectTabSites, OneSitePerSideInSideOrder) {
  using namespace test_shapes;
  const std::vector<TabSite> candidates = tab_site_candidates(rect(0, 0, 100, 100), {}, 0, 6.0, nullptr);
  std::vector<TabSite> chosen;
  select_tab_sites(chosen, candidates, goal(4));
  EXPECT_EQ(sides_of(chosen), (std::vector<Side>{Side::PlusX, Side::PlusY, Side::MinusX, Side::MinusY}));
  // The first site is the one farthest from the centre, the first of a tie.
  EXPECT_EQ(chosen[0].point, (Point{100, 22}));
  // A list already at its count is left alone; so is a list without candidates.
  std::vector<TabSite> full = chosen;
  select_tab_sites(full, candidates, goal(4));
  EXPECT_EQ(full, chosen);
  std::vector<TabSite> none;
  select_tab_sites(none, {}, goal(4));
  EXPECT_TRUE(none.empty());
}

TEST(SelectTabSites, ScarcestSideFirstScaleEdgesOnlyForMissingSides) {
  const std::vector<TabSite> candidates{
      site(100, 20, Side::PlusX, 1, 0.2, SiteKind::ScaleEdge), site(100, 50, Side::PlusX, 1, 0.5, SiteKind::ScaleEdge),
      site(100, 80, Side::PlusX, 1, 0.8, SiteKind::ScaleEdge), site(0, 20, Side::MinusX, 3, 0.8, SiteKind::Prime),
      site(0, 80, Side::MinusX, 3, 0.2, SiteKind::Prime),      site(20, 0, Side::MinusY, 0, 0.2, SiteKind::Prime),
  };
  std::vector<TabSite> chosen;
  // The count of 5 is a ceiling, and four sites come out. The PlusX sites lie 30 or 60 from one
  // another, far enough for the spacing of 30, so it is their ScaleEdge kind that keeps the other
  // two out.
  select_tab_sites(chosen, candidates, goal(5));
  // MinusY (one usable) first, then MinusX and PlusX tie on two and three ...
  ASSERT_GE(chosen.size(), 3u);
  EXPECT_EQ(sides_of(chosen), (std::vector<Side>{Side::MinusY, Side::MinusX, Side::PlusX, Side::MinusX}));
  // ... and the spread adds the second MinusX site but no further scale-edge site.
  EXPECT_EQ(chosen[2].kind, SiteKind::ScaleEdge);

  // With goal.count 2 the count runs out before the scale-edge side is reached.
  std::vector<TabSite> two;
  select_tab_sites(two, candidates, goal(2));
  EXPECT_EQ(sides_of(two), (std::vector<Side>{Side::MinusY, Side::MinusX}));

  // One Prime site on PlusX against several on MinusX: PlusX goes first.
  const std::vector<TabSite> lopsided{site(0, 20, Side::MinusX, 3, 0.8, SiteKind::Prime),
                                      site(0, 50, Side::MinusX, 3, 0.5, SiteKind::Prime),
                                      site(0, 80, Side::MinusX, 3, 0.2, SiteKind::Prime),
                                      site(100, 50, Side::PlusX, 1, 0.5, SiteKind::Prime)};
  std::vector<TabSite> pair;
  select_tab_sites(pair, lopsided, goal(2));
  EXPECT_EQ(sides_of(pair), (std::vector<Side>{Side::PlusX, Side::MinusX}));
}

TEST(SelectTabSites, ShortOnlyAndArcsComeThroughTheTopUp) {
  const std::vector<TabSite> shorts{site(0, 10, Side::MinusX, 0, 0.5, SiteKind::Short), site(50, 0, Side::MinusY, 1, 0.5, SiteKind::Short),
                                    site(100, 40, Side::PlusX, 2, 0.5, SiteKind::Short), site(60, 100, Side::PlusY, 3, 0.5, SiteKind::Short),
                                    site(10, 100, Side::PlusY, 4, 0.5, SiteKind::Short)};
  std::vector<TabSite> chosen;
  // No Short site passes the preferred filter, so all come from the top-up. It stops at three
  // although the count is 4 and the five sites lie at least 50 apart, so the spacing of 30 refuses
  // none.
  select_tab_sites(chosen, shorts, goal(4));
  EXPECT_EQ(chosen.size(), 3u);
  for (const TabSite& s : chosen) EXPECT_EQ(s.kind, SiteKind::Short);

  // Prime sites and arcs: the arcs enter only through the top-up, when the
  // Prime sites leave fewer than three.
  const std::vector<TabSite> prime_and_arcs{site(0, 50, Side::MinusX, 0, 0.5, SiteKind::Prime),
                                            site(50, 100, Side::PlusY, 2, 0.5, SiteKind::Arc),
                                            site(100, 50, Side::PlusX, 1, 0.5, SiteKind::Arc)};
  std::vector<TabSite> with_arcs;
  // The Prime site bars both arcs from the preferred candidates, so one site is chosen and the
  // top-up appends the arcs behind it.
  select_tab_sites(with_arcs, prime_and_arcs, goal(4));
  ASSERT_EQ(with_arcs.size(), 3u);
  EXPECT_EQ(with_arcs[0].kind, SiteKind::Prime);
  EXPECT_EQ(with_arcs[1].kind, SiteKind::Arc);
  EXPECT_EQ(with_arcs[2].kind, SiteKind::Arc);
}

TEST(SelectTabSites, BridgeSitesAlreadyChosenCount) {
  // A bridge site on PlusX marks that side present and keeps PlusX sites 30 away.
  const std::vector<TabSite> candidates{
      site(100, 40, Side::PlusX, 1, 0.4, SiteKind::Prime), site(100, 90, Side::PlusX, 1, 0.9, SiteKind::Prime),
      site(0, 50, Side::MinusX, 3, 0.5, SiteKind::Prime)};
  std::vector<TabSite> chosen{site(100, 50, Side::PlusX, 1, 0.5, SiteKind::Prime)};
  // The site already listed takes one of the three places. MinusX goes first as a side not yet
  // covered. On PlusX the site at y 40 is 10 from the one at y 50 and is refused, while y 90 is 40
  // away and passes.
  select_tab_sites(chosen, candidates, goal(3));
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[1].side, Side::MinusX);
  EXPECT_EQ(chosen[2].point, (Point{100, 90}));
}

TEST(TopUpTabSites, Cases) {
  const std::vector<TabSite> shorts{site(0, 10, Side::MinusX, 0, 0.5, SiteKind::Short), site(50, 0, Side::MinusY, 1, 0.5, SiteKind::Short),
                                    site(100, 40, Side::PlusX, 2, 0.5, SiteKind::Short), site(60, 100, Side::PlusY, 3, 0.5, SiteKind::Short),
                                    site(10, 100, Side::PlusY, 4, 0.5, SiteKind::Short)};
  const std::vector<TabSite> arcs{site(100, 100, Side::PlusX, 5, 0.5, SiteKind::Arc), site(0, 100, Side::MinusX, 6, 0.5, SiteKind::Arc)};
  std::vector<TabSite> both = shorts;
  both.insert(both.end(), arcs.begin(), arcs.end());
  const TabSite east = site(100, 70, Side::PlusX, 7, 0.5, SiteKind::Prime);
  const TabSite west = site(0, 70, Side::MinusX, 8, 0.5, SiteKind::Prime);
  const TabSite north = site(30, 100, Side::PlusY, 9, 0.5, SiteKind::Prime);
  // The candidates pointer refers to a list declared above; size_after is the length of the whole
  // list, not the number of sites added.
  struct Case {
    const char* name;
    std::vector<TabSite> chosen;
    const std::vector<TabSite>* candidates;
    std::uint64_t count;
    std::size_t size_after;
  };
  // Three sites are enough, and so are two facing opposite ways, even when the count allows more.
  // An empty list with a count of 4 still ends at three, and a smaller count lowers that limit: 2
  // gives two, 1 gives one.
  const Case cases[] = {
      {"three or more are left alone", {east, west, north}, &both, 8, 3},
      {"two opposed are left alone", {east, west}, &both, 4, 2},
      {"two at right angles get a third", {east, north}, &both, 4, 3},
      {"five shorts and two arcs: three shorts", {}, &both, 4, 3},
      {"no shorts, count 2: two arcs at most", {}, &arcs, 2, 2},
      {"one chosen, count 2: one more", {north}, &both, 2, 2},
      {"count reached", {north}, &both, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<TabSite> chosen = c.chosen;
    top_up_tab_sites(chosen, *c.candidates, goal(c.count));
    EXPECT_EQ(chosen.size(), c.size_after) << c.name;
    // Sites chosen earlier must keep their places, as the top-up may only append.
    for (std::size_t i = 0; i < c.chosen.size() && i < chosen.size(); ++i) EXPECT_EQ(chosen[i], c.chosen[i]) << c.name;
    // Shorts fill the limit before an arc is tried. The row is found by the first word of its
    // name, so renaming it would switch this check off.
    if (std::string(c.name).starts_with("five")) {
      for (const TabSite& s : chosen) EXPECT_EQ(s.kind, SiteKind::Short);
    }
  }
  // A Short candidate that is a chosen site, or too near one, is never added.
  const std::vector<TabSite> near{site(30, 100, Side::PlusY, 9, 0.5, SiteKind::Short), site(40, 100, Side::PlusY, 3, 0.5, SiteKind::Short),
                                  site(30, 95, Side::MinusY, 2, 0.5, SiteKind::Short)};
  // All three candidates fail though the count leaves room: the first repeats north's edge and t,
  // the second is 10 away on the same side, under 30, and the third is 5 away on another side,
  // under the cross-side distance of 10.
  std::vector<TabSite> chosen{north};
  top_up_tab_sites(chosen, near, goal(4));
  EXPECT_EQ(chosen, (std::vector<TabSite>{north}));
}

}  // namespace
}  // namespace kolvo::exporting
