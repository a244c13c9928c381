/*
 * Measures how well a set of tab sites spreads over a piece's bounds and scores what one more site
 * would add. The fit rules decide whether a candidate may stand beside the chosen sites; the
 * coverage, made of hull area and spans, gives the gain, and a bonus for new sides outweighs it.
 * Scores hold only for the chosen list they were computed with, so callers ask again after each
 * addition. Recording a bridge is the one operation here that changes a caller's lists.
 */
#include "export/panels/tab_sites.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/measures.h"
#include "geometry/point_order.h"
#include "nest/convex_hull.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;

std::vector<Point> points_of(std::span<const TabSite> sites) {
  std::vector<Point> points;
  points.reserve(sites.size());
  for (const TabSite& s : sites) points.push_back(s.point);
  return points;
}

double goal_width(const TabGoal& goal) { return goal.max.x - goal.min.x; }
double goal_height(const TabGoal& goal) { return goal.max.y - goal.min.y; }

// The chosen sites with one more appended, for the gain of adding it.
std::vector<TabSite> with_site(std::span<const TabSite> chosen, const TabSite& extra) {
  std::vector<TabSite> all(chosen.begin(), chosen.end());
  all.push_back(extra);
  return all;
}

bool has_side(std::span<const TabSite> sites, Side side) {
  return std::any_of(sites.begin(), sites.end(), [side](const TabSite& s) { return s.side == side; });
}

}  // namespace

// The edge index means something only within one contour, so compare sites of the same piece; the
// tolerance on the fraction t absorbs rounding.
bool same_site(const TabSite& a, const TabSite& b) { return a.edge == b.edge && std::fabs(a.t - b.t) < 1e-9; }

// A spacing of 30 mm gives 10 mm between tabs on different sides; spacings under 9 mm get the
// floor of 3 mm.
double cross_side_spacing(const TabGoal& goal) { return std::max(goal.spacing / 3.0, 3.0); }

double hull_area(std::span<const Point> points) {
  const std::vector<Point> hull = nest::convex_hull(std::vector<Point>(points.begin(), points.end()));
  if (hull.size() < 3) return 0.0;
  // The absolute value makes the result independent of the hull's winding.
  return std::fabs(geometry::shoelace_area(hull));
}

double hull_fill_ratio(const TabGoal& goal, std::span<const TabSite> sites) {
  const double area = goal_width(goal) * goal_height(goal);
  // The negated test also turns a NaN area into zero, not just empty bounds.
  if (!(area > 0.0)) return 0.0;
  return std::min(hull_area(points_of(sites)) / area, 1.0);
}

double site_coverage(const TabGoal& goal, std::span<const TabSite> sites) {
  const double w = goal_width(goal);
  const double h = goal_height(goal);
  if (sites.empty() || w <= 0.0 || h <= 0.0) return 0.0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double lo_x = kInf, hi_x = -kInf, lo_y = kInf, hi_y = -kInf;
  for (const TabSite& s : sites) {
    if (!std::isnan(s.point.x)) {
      lo_x = std::min(lo_x, s.point.x);
      hi_x = std::max(hi_x, s.point.x);
    }
    if (!std::isnan(s.point.y)) {
      lo_y = std::min(lo_y, s.point.y);
      hi_y = std::max(hi_y, s.point.y);
    }
  }
  // An axis with no number at all spans nothing.
  const double span_x = lo_x <= hi_x ? hi_x - lo_x : 0.0;
  const double span_y = lo_y <= hi_y ? hi_y - lo_y : 0.0;
  // One or two sites, or sites in a line, have no hull area, so the small span term ranks them. On
  // 200 x 100 bounds, two sites 200 apart along x give 0.001 x 200 / 300, about 0.00067.
  return hull_fill_ratio(goal, sites) + 0.001 * (span_x + span_y) / (w + h);
}

bool fits_beside(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal) {
  std::size_t on_edge = 0;
  for (const TabSite& s : chosen) {
    if (same_site(s, candidate)) return false;
    if (s.edge == candidate.edge) ++on_edge;
  }
  // An edge carries at most three tabs under this rule, so a fourth is refused however far away it
  // is.
  if (on_edge >= 3) return false;
  const double across = cross_side_spacing(goal);
  for (const TabSite& s : chosen) {
    const double least = s.side == candidate.side ? goal.spacing : across;
    // Negated so that a NaN distance refuses the candidate; the 1e-6 lets sites spaced exactly at
    // the limit pass despite rounding.
    if (!(geometry::distance(s.point, candidate.point) >= least - 1e-6)) return false;
  }
  return true;
}

// Does not test the fit: coverage_pass calls it directly after its own, looser distance rule,
// while site_score applies fits_beside first.
double site_gain_score(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal) {
  const double gain = site_coverage(goal, with_site(chosen, candidate)) - site_coverage(goal, chosen);
  const std::size_t n = chosen.size();
  double bonus = 0.0;
  if (!has_side(chosen, candidate.side)) {
    // For sites within the bounds the gain stays near 1 at most, so a new side at 10 or 11 beats a
    // repeated side, which reaches about 2 below three sites and about 1 after.
    bonus = n < 3 ? 11.0 : 10.0;
  } else if (n < 3) {
    bonus = 1.0;
  } else if (hull_fill_ratio(goal, chosen) >= 0.85 || gain <= 1e-9) {
    // A covered side from three sites on: only while the hull fills little
    // of the bounds, and only for a real gain.
    return 0.0;
  }
  return std::max(gain, 1e-9) + bonus;
}

double site_score(const TabSite& candidate, std::span<const TabSite> chosen, const TabGoal& goal) {
  if (!fits_beside(candidate, chosen, goal)) return 0.0;
  return site_gain_score(candidate, chosen, goal);
}

void record_bridge_sites(const Bridge& bridge, std::vector<std::vector<TabSite>>& lists) {
  const auto record = [&lists](std::uint64_t piece, const TabSite& site) {
    // A piece index beyond the lists is skipped, and the bridge's other end is still recorded. No
    // goal count is checked, so a neighbour's list can grow past its own.
    if (piece >= lists.size()) return;
    std::vector<TabSite>& list = lists[piece];
    if (std::none_of(list.begin(), list.end(), [&site](const TabSite& s) { return same_site(s, site); })) {
      list.push_back(site);
    }
  };
  record(bridge.piece_a, bridge.site_a);
  record(bridge.piece_b, bridge.site_b);
}

std::vector<OutlineSpot> sorted_site_positions(std::span<const TabSite> sites) {
  std::vector<OutlineSpot> spots;
  spots.reserve(sites.size());
  for (const TabSite& s : sites) spots.push_back(OutlineSpot{s.edge, s.t});
  std::stable_sort(spots.begin(), spots.end(), [](const OutlineSpot& a, const OutlineSpot& b) {
    if (a.edge != b.edge) return a.edge < b.edge;
    // Comparing raw fractions would break the strict ordering that the sort requires if one were
    // NaN, hence the keys.
    return geometry::total_order_key(a.t) < geometry::total_order_key(b.t);
  });
  return spots;
}

}  // namespace kolvo::exporting
