// How a set of holding-tab sites on one contour is judged: hull coverage of the
// goal's bounds, the fit rule keeping chosen sites apart, the score of one
// more site. Pure.
//
// Millimetres, y up. Two sites are the same when their edges are equal and
// their t values differ by less than 1e-9 (`same_site`); every
// "already chosen" test of the tab code uses this rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "part/tab_edges.h"

namespace kolvo::exporting {

using part::Bridge;
using part::Side;
using part::SiteKind;
using part::TabSite;

// `count` sites over `min`..`max`, at least `spacing` apart on one side.
struct TabGoal {
  geometry::Point min;
  geometry::Point max;
  double spacing = 0.0;
  std::uint64_t count = 0;

  friend bool operator==(const TabGoal&, const TabGoal&) = default;
};

bool same_site(const TabSite& a, const TabSite& b);

// Between chosen sites of different sides: max(spacing / 3, 3).
double cross_side_spacing(const TabGoal& goal);

// 0 with fewer than three hull points.
double hull_area(std::span<const geometry::Point> points);

// The share of the goal's bounds the hull of the sites' points fills, in
// [0, 1]; 0 for bounds without area.
double hull_fill_ratio(const TabGoal& goal, std::span<const TabSite> sites);

// The hull fill ratio plus a span term of at most 0.001 while the sites lie in
// the bounds (so sets of one or two sites are told apart); 0 for no site or
// bounds of zero width or height.
double site_coverage(const TabGoal& goal, std::span<const TabSite> sites);

// The fit rule: not chosen yet, its edge carries fewer than three chosen
// sites, and at least the spacing (cross-side for another side) less 1e-6
// from every chosen site.
bool fits_beside(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal);

// The score of one more site against the chosen ones; 0 means it may not be
// added. A site on a side no chosen site covers scores above 10.
double site_score(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal);

// The coverage gain and side bonus alone, without the fit rule, for callers
// that keep sites apart by a rule of their own.
double site_gain_score(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal);

// Appends site_a to lists[piece_a], site_b to lists[piece_b], each unless
// already there; an index beyond the lists skips its half.
void record_bridge_sites(const Bridge& bridge, std::vector<std::vector<TabSite>>& lists);

// By edge, then t in IEEE 754 total order (-0 before +0).
std::vector<OutlineSpot> sorted_site_positions(std::span<const TabSite> sites);

}  // namespace kolvo::exporting
