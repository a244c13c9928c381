#include "export/panels/tab_candidates.h"

#include <algorithm>
#include <cmath>

#include "export/panels/arc_edges.h"
#include "export/panels/stock_reach.h"
#include "geometry/measures.h"
#include "geometry/segment_points.h"
#include "part/tab_edges.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;
using geometry::Polygon;
using part::EdgeMark;

// One straight edge that can carry a tab, before any site is made.
struct EdgeRecord {
  std::size_t edge = 0;
  Point from;
  Point to;
  double length = 0.0;
  Point normal;
  bool tip = false;  // both neighbours turn back from it, like a finger's end face
};

constexpr double kCornerArcSweep = 1.8849555921538759;  // 0.6 π: 108 degrees
constexpr double kHalfPi = 1.5707963267948966;

std::size_t prev_edge(std::size_t i, std::size_t n) { return (i + n - 1) % n; }
std::size_t next_edge(std::size_t i, std::size_t n) { return (i + 1) % n; }

// The tip mark of an edge: it lies on lines and all of them allow tabs, and its
// neighbours turn back from its normal.
bool is_tip(const Polygon& contour, const EdgeRecord& r, std::span<const EdgeMark> lines, bool skip_scale) {
  bool matched = false;
  for (const EdgeMark& line : lines) {
    if (skip_scale && line.scale) continue;
    if (!geometry::segment_holds_points(line.from, line.to, r.from, r.to)) continue;
    if (!line.tab) return false;
    matched = true;
  }
  if (!matched) return false;
  const std::size_t n = contour.size();
  const Point after = part::edge_tangent(contour, next_edge(r.edge, n), true);
  const Point before = part::edge_tangent(contour, prev_edge(r.edge, n), false);
  return dot(r.normal, after) < -0.5 && dot(r.normal, before) > 0.5;
}

std::vector<EdgeRecord> straight_edges(const Polygon& contour, std::span<const EdgeMark> lines, std::uint32_t flags,
                                       double d) {
  std::vector<EdgeRecord> records;
  const bool skip_scale = (flags & kSkipScaleLines) != 0;
  const part::TabEdgeOptions options{(flags & kShapeTest) != 0, skip_scale};
  part::tab_edge_candidates(contour, lines, options, d,
                               [&](std::size_t edge, Point from, Point to, double length, Point normal) {
                                 EdgeRecord r{edge, from, to, length, normal, false};
                                 r.tip = is_tip(contour, r, lines, skip_scale);
                                 records.push_back(r);
                               });
  return records;
}

TabSite make_site(const Polygon& contour, Point point, Point normal, std::size_t edge, double t, double edge_length,
                  SiteKind kind, double d, const PanelContext* panel) {
  const bool holds = panel == nullptr || reaches_stock(contour, point.x, point.y, normal.x, normal.y, d, *panel);
  return TabSite{point, normal, edge, t, edge_length, kind, part::tab_side(normal), holds};
}

// The fractions along a long edge at which its sites sit: one in the middle
// when little is left between the end margins, else 3 to 8 spread from one
// margin to the other about every 30 mm.
std::vector<double> long_edge_fractions(double length, double margin) {
  const double free = length - 2.0 * margin;
  if (free < -1e-6) return {};
  if (free < 3.0) return {0.5};
  const double about = std::floor((free + 1e-6) / 30.0) + 1.0;
  const std::uint64_t n = about >= 8.0 ? 8 : about > 3.0 ? static_cast<std::uint64_t>(about) : 3;
  std::vector<double> t;
  for (std::uint64_t i = 0; i < n; ++i) {
    t.push_back((margin + free * static_cast<double>(i) / static_cast<double>(n - 1)) / length);
  }
  return t;
}

void add_straight_sites(std::vector<TabSite>& sites, const Polygon& contour, std::span<const EdgeMark> lines,
                        std::uint32_t flags, double d, const PanelContext* panel) {
  const std::vector<EdgeRecord> records = straight_edges(contour, lines, flags, d);
  const double margin = tab_end_margin(d);
  const double long_edge = 2.0 * margin - 1e-6;
  double longest = 0.0;
  for (const EdgeRecord& r : records) {
    if (!r.tip && !std::isnan(r.length)) longest = std::max(longest, r.length);
  }
  for (const EdgeRecord& r : records) {
    std::vector<double> fractions;
    SiteKind kind = SiteKind::Prime;
    if (r.length < long_edge) {
      fractions = {0.5};
      if (!r.tip) {
        const bool is_longest = r.length >= longest - 1e-6 && longest < long_edge;
        kind = is_longest ? SiteKind::Longest : SiteKind::Short;
      }
    } else {
      fractions = long_edge_fractions(r.length, margin);
    }
    for (const double t : fractions) {
      const Point point{r.from.x + t * (r.to.x - r.from.x), r.from.y + t * (r.to.y - r.from.y)};
      sites.push_back(make_site(contour, point, r.normal, r.edge, t, r.length, kind, d, panel));
    }
  }
}

// An edge line forbids the arc when both its ends lie on a line that allows no
// tab (with kSkipScaleLines, a scale line does not forbid).
bool arc_forbidden(Point from, Point to, std::span<const EdgeMark> lines, bool skip_scale) {
  return std::any_of(lines.begin(), lines.end(), [&](const EdgeMark& line) {
    const bool forbids = !line.tab && !(skip_scale && line.scale);
    return forbids && geometry::segment_holds_points(line.from, line.to, from, to);
  });
}

// The middle, then the points facing 0, 90, 180 and 270 degrees, each taken
// to the nearer end when past the arc and kept `margin` (an angle) from its
// ends; a fraction within 1e-9 of one listed is not listed again.
std::vector<double> arc_fractions(const ArcEdge& arc, double margin) {
  const double sweep = std::fabs(arc.sweep);
  const double sign = arc.sweep < 0.0 ? -1.0 : 1.0;
  std::vector<double> fractions{0.5};
  for (int k = 0; k < 4; ++k) {
    double phi = wrap_turn(sign * (static_cast<double>(k) * kHalfPi - arc.start_angle));
    if (phi > sweep) phi = phi - sweep < geometry::kTwoPi - phi ? sweep : 0.0;
    if (std::isnan(phi) || phi < margin) phi = margin;
    if (phi > sweep - margin) phi = sweep - margin;
    const double f = phi / sweep;
    const bool listed =
        std::any_of(fractions.begin(), fractions.end(), [f](double g) { return std::fabs(g - f) <= 1e-9; });
    if (!listed) fractions.push_back(f);
  }
  return fractions;
}

void add_arc_sites(std::vector<TabSite>& sites, const Polygon& contour, std::span<const EdgeMark> lines,
                   std::uint32_t flags, double d, const PanelContext* panel) {
  const std::size_t n = contour.size();
  const auto& v = contour.vertices();
  const double end_margin = tab_end_margin(d);
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<ArcEdge> arc = arc_edge(contour, i);
    if (!arc) continue;
    if (arc_forbidden(v[i], v[next_edge(i, n)], lines, (flags & kSkipScaleLines) != 0)) continue;
    const double sweep = std::fabs(arc->sweep);
    const bool between_arcs = is_arc_edge(contour, prev_edge(i, n)) && is_arc_edge(contour, next_edge(i, n));
    if (!between_arcs && arc->radius < end_margin && sweep <= kCornerArcSweep) continue;  // a corner rounding
    const double sharp_margin = (flags & kShortArcs) != 0 ? (d + 3.0) / 2.0 : end_margin;
    const double margin = (joins_smoothly(contour, i) ? 1.5 : sharp_margin) / arc->radius;
    if (2.0 * margin >= sweep) continue;
    for (const double f : arc_fractions(*arc, margin)) {
      const ArcPoint at = arc_point(contour, *arc, arc->start_angle + f * arc->sweep);
      sites.push_back(make_site(contour, at.point, at.normal, i, f, arc->radius * sweep, SiteKind::Arc, d, panel));
    }
  }
}

}  // namespace

double tab_end_margin(double d) { return std::max(1.25 * d, 22.0); }

std::vector<TabSite> tab_site_candidates(const Polygon& contour, std::span<const EdgeMark> lines, std::uint32_t flags,
                                         double d, const PanelContext* panel) {
  std::vector<TabSite> sites;
  add_straight_sites(sites, contour, lines, flags, d, panel);
  if ((flags & kArcCandidates) != 0 && contour.size() > 0) add_arc_sites(sites, contour, lines, flags, d, panel);
  return sites;
}

}  // namespace kolvo::exporting
