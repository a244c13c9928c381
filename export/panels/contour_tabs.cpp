/*
 * Places tabs on one closed contour: it measures the narrowest width over the convex hull, turns
 * away contours that fail the size test, then picks among candidate sites. Three or more tabs go
 * straight to the general selection, while smaller counts start from the two ends of the long axis
 * and are topped up. Both ways share one goal built from the contour's bounds.
 */
#include "export/panels/contour_tabs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "export/panels/tab_candidates.h"
#include "export/panels/tab_selection.h"
#include "export/panels/tab_sites.h"
#include "geometry/measures.h"
#include "nest/convex_hull.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;

// With d = 2, a 10 by 30 contour passes on its length, but 10 by 20 fails both alternatives.
bool wide_enough(const WidthOrientation& o, double d) {
  return o.width > 2.0 * d && (o.width >= 15.0 || (o.length >= 30.0 && o.length >= 1.75 * o.width));
}

// The two ends of the long axis: the preferred site that projects least on
// `dir`, and the one of another side (of any side when none) that projects most.
std::vector<TabSite> axis_ends(const std::vector<TabSite>& preferred, Point dir) {
  if (preferred.empty()) return {};
  const auto along = [dir](const TabSite& s) { return dot(s.point, dir); };
  const TabSite* first = &preferred.front();
  // The strict comparison keeps the earlier site on a tie, so the result depends on candidate
  // order.
  for (const TabSite& s : preferred) {
    if (along(s) < along(*first)) first = &s;
  }
  const TabSite* second = nullptr;
  for (const TabSite& s : preferred) {
    if (s.side != first->side && (second == nullptr || along(s) > along(*second))) second = &s;
  }
  // With every site on one side, the farthest along the axis is taken, which may be the first site
  // again; the equality test below then returns it once.
  if (second == nullptr) {
    for (const TabSite& s : preferred) {
      if (second == nullptr || along(s) > along(*second)) second = &s;
    }
  }
  if (*second == *first) return {*first};
  return {*first, *second};
}

}  // namespace

WidthOrientation min_width_orientation(std::span<const Point> points) {
  const std::vector<Point> hull = nest::convex_hull(std::vector<Point>(points.begin(), points.end()));
  WidthOrientation o;
  if (hull.size() < 3) return o;
  const std::size_t m = hull.size();
  double least = std::numeric_limits<double>::infinity();
  // The least width of a convex polygon occurs flush with one of its edges, so trying each edge is
  // enough. For a 40 by 10 rectangle the long edges give 10 and the short ones 40, so dir follows
  // a long edge and length comes out as 40.
  for (std::size_t i = 0; i < m; ++i) {
    const Point start = hull[i];
    const Point edge = hull[(i + 1) % m] - start;
    const double len = geometry::norm(edge);
    if (len < 1e-9) continue;
    const Point g{edge.x / len, edge.y / len};
    double width = -std::numeric_limits<double>::infinity();
    for (const Point& p : hull) {
      const double across = std::fabs(cross(g, p - start));
      if (!std::isnan(across)) width = std::max(width, across);
    }
    if (width < least) {
      least = width;
      o.dir = g;
    }
  }
  o.width = least;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (const Point& p : hull) {
    lo = std::min(lo, dot(o.dir, p));
    hi = std::max(hi, dot(o.dir, p));
  }
  o.length = hi - lo;
  return o;
}

std::vector<OutlineSpot> contour_tab_positions(const geometry::Polygon& contour, double d, std::uint64_t count) {
  const WidthOrientation o = min_width_orientation(contour.vertices());
  if (!wide_enough(o, d)) return {};
  const std::vector<TabSite> candidates = tab_site_candidates(contour, {}, 0, d, nullptr);
  if (candidates.empty()) return {};
  const geometry::Rect& box = contour.bounds();
  const double w = box.max_x - box.min_x;
  const double h = box.max_y - box.min_y;
  // The third value is 0.3 of the longer box side up to 30: a 60 by 20 box gives 18, and sides
  // from 100 up give 30.
  const TabGoal goal{{box.min_x, box.min_y}, {box.max_x, box.max_y}, std::min(0.3 * std::max(w, h), 30.0), count};
  std::vector<TabSite> chosen;
  if (count >= 3) {
    select_tab_sites(chosen, candidates, goal);
  } else {
    chosen = axis_ends(preferred_candidates(candidates), o.dir);
    top_up_tab_sites(chosen, candidates, goal);
  }
  return sorted_site_positions(chosen);
}

}  // namespace kolvo::exporting
