/*
 * Finds where one piece can be tabbed to the stock and chooses the sites to use. The goal, taken
 * from the outline's size, sets how many tabs are wanted; candidate sites are gathered next and
 * reduced to those that hold. A circular outline first tries evenly spaced spots, and anything
 * else, or a circle where no even layout fits, goes through the general selection. The candidates
 * are returned along with the chosen sites in both cases.
 */
#include "export/panels/stock_tabs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.h"
#include "export/panels/arc_edges.h"
#include "export/panels/stock_reach.h"
#include "export/panels/tab_candidates.h"
#include "export/panels/tab_selection.h"
#include "export/panels/tab_warnings.h"
#include "geometry/measures.h"
#include "geometry/segment_points.h"
#include "part/tab_edges.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;
using geometry::Polygon;

constexpr int kSpotAttempts = 24;

bool has_scale_lines(const part::PartGeometry& piece) {
  return std::any_of(piece.edge_marks.begin(), piece.edge_marks.end(),
                     [](const part::EdgeMark& line) { return line.scale; });
}

// The sites of a second candidate pass in which scale lines do not forbid,
// kept (as `ScaleEdge` copies) where their edge lies on a scale line.
void add_scale_edge_sites(std::vector<TabSite>& candidates, const part::PartGeometry& piece,
                          const PanelContext& panel, double d) {
  const std::vector<Point>& v = piece.outline.vertices();
  const std::size_t n = v.size();
  for (const TabSite& s :
       tab_site_candidates(piece.outline, piece.edge_marks, kShapeTest | kSkipScaleLines, d, &panel)) {
    // The modulo wraps the closing edge, whose end is vertex 0.
    const Point a = v[s.edge % n];
    const Point b = v[(s.edge + 1) % n];
    const bool on_scale = std::any_of(piece.edge_marks.begin(), piece.edge_marks.end(), [&](const part::EdgeMark& l) {
      return l.scale && geometry::segment_holds_points(l.from, l.to, a, b);
    });
    // Sites away from the scale lines are dropped because the first pass looks for those too, and
    // they could otherwise be listed twice.
    if (!on_scale) continue;
    TabSite copy = s;
    copy.kind = SiteKind::ScaleEdge;
    candidates.push_back(copy);
  }
}

// The spot at angle theta on the first arc that holds it clear of its ends,
// or none.
std::optional<TabSite> spot_at(const Polygon& outline, double theta, const PanelContext& panel, double d) {
  const std::size_t n = outline.size();
  for (std::size_t j = 0; j < n; ++j) {
    const std::optional<ArcEdge> arc = arc_edge(outline, j);
    // A straight edge ends the search, so callers check is_circular_outline first.
    if (!arc) return std::nullopt;
    // The margin is a length turned into an angle by the radius. With d = 2 and a corner at the
    // arc's start it is 2.5 mm, or 0.25 rad at radius 10.
    const double margin = (joins_smoothly(outline, j) ? 1.5 : (d + 3.0) / 2.0) / arc->radius;
    const double sweep = std::fabs(arc->sweep);
    const double sign = arc->sweep < 0.0 ? -1.0 : 1.0;
    // Multiplying by the sign measures the angle in the arc's own direction of travel, so one
    // range test serves both directions. An arc shorter than two margins fails it for every theta.
    const double off = wrap_turn((theta - arc->start_angle) * sign);
    if (!(margin <= off && off <= sweep - margin)) continue;
    const double t = off / sweep;
    const ArcPoint at = arc_point(outline, *arc, arc->start_angle + t * arc->sweep);
    // The first arc that accepts the angle decides: if its spot does not reach stock, later arcs
    // are not tried.
    if (!reaches_stock(outline, at.point.x, at.point.y, at.normal.x, at.normal.y, d, panel)) return std::nullopt;
    return TabSite{at.point, at.normal, j, t, sweep * arc->radius, SiteKind::Arc, part::tab_side(at.normal), true};
  }
  return std::nullopt;
}

}  // namespace

TabGoal piece_tab_goal(const Polygon& contour) {
  const geometry::Rect& box = contour.bounds();
  const double w = box.max_x - box.min_x;
  const double h = box.max_y - box.min_y;
  const double perimeter = outline_perimeter(contour);
  std::uint64_t count = 3;
  if (!(perimeter <= 300.0)) {
    // Up to 300 mm the count stays 3. Beyond that it is one per started 150 mm, held between 4 and
    // 8: 310 mm gives 4, 700 gives 5 and 2000 gives 8.
    const auto c = saturating_cast<std::uint64_t>(std::ceil(perimeter / 150.0));
    count = c < 5 ? 4 : c > 8 ? 8 : c;
  }
  // The third value is 0.3 of the longer side, capped at 30: a side of 80 gives 24, and from 100
  // upwards it stays 30.
  return TabGoal{{box.min_x, box.min_y}, {box.max_x, box.max_y}, std::min(0.3 * std::max(w, h), 30.0), count};
}

StockTabs stock_tabs_of_piece(const part::PartGeometry& piece, const PanelContext& panel, double d) {
  StockTabs out;
  out.goal = piece_tab_goal(piece.outline);
  std::vector<TabSite> all =
      tab_site_candidates(piece.outline, piece.edge_marks, kShapeTest | kArcCandidates, d, &panel);
  if (has_scale_lines(piece)) add_scale_edge_sites(all, piece, panel, d);
  // Scale-edge sites were appended before this filter, so they too must hold to be kept.
  std::copy_if(all.begin(), all.end(), std::back_inserter(out.candidates), [](const TabSite& s) { return s.holds; });
  if (out.candidates.empty()) {
    // Only a piece with nowhere else to hold takes the short arcs, so every
    // piece that was held is held where it was.
    for (const TabSite& s :
         tab_site_candidates(piece.outline, piece.edge_marks, kShapeTest | kArcCandidates | kShortArcs, d, &panel))
      if (s.holds) out.candidates.push_back(s);
  }
  std::optional<std::vector<TabSite>> spots;
  // Spots are used only as a full set; with none, chosen is filled from the candidates below.
  if (is_circular_outline(piece.outline)) spots = arc_spot_sites(piece.outline, out.goal, panel, d);
  if (spots) {
    out.chosen = std::move(*spots);
  } else {
    select_tab_sites(out.chosen, out.candidates, out.goal);
  }
  return out;
}

bool is_circular_outline(const Polygon& outline) {
  const std::size_t n = outline.size();
  if (n == 0 || !is_arc_edge(outline, 0)) return false;
  const auto& arcs = outline.edge_arcs();
  for (std::size_t k = 1; k < n; ++k) {
    if (!is_arc_edge(outline, k)) return false;
    // Arcs that meet end to end about one centre share a radius, so comparing centres is enough.
    if (!(geometry::distance(arcs[k].centre, arcs[k - 1].centre) <= 1e-6)) return false;
  }
  return true;
}

std::optional<std::vector<TabSite>> arc_spot_sites(const Polygon& outline, const TabGoal& goal,
                                                   const PanelContext& panel, double d) {
  const std::uint64_t m = goal.count;
  // An empty list, unlike no value, tells the caller that the layout succeeded; returning here
  // also avoids dividing by zero.
  if (m == 0) return std::vector<TabSite>{};
  const double step = 2.0 * std::numbers::pi / static_cast<double>(m);
  for (int a = 0; a < kSpotAttempts; ++a) {
    // The attempts turn the whole layout through one step. With three tabs the step is 120
    // degrees, so phases run 0, 5, up to 115; a further one would repeat the first layout.
    const double phase = static_cast<double>(a) * step / kSpotAttempts;
    std::vector<TabSite> spots;
    for (std::uint64_t k = 0; k < m; ++k) {
      const double theta = static_cast<double>(k) * step + phase + std::numbers::pi / 2.0;
      std::optional<TabSite> spot = spot_at(outline, theta, panel, d);
      // One failed spot abandons this phase, since dropping or moving it would break the even
      // spacing.
      if (!spot) break;
      spots.push_back(*spot);
    }
    if (spots.size() == m) return spots;
  }
  return std::nullopt;
}

}  // namespace kolvo::exporting
