/*
 * Turns a spot, an edge index with a fraction t along it, into a point on one ring, and a point
 * back into the nearest spot on another. window_tab_lists chains the two for the tabs of each
 * nested piece, gathers the results per host and hole, and writes them to the host records only
 * after all links are read. Both conversions count edge i from vertex i to vertex i + 1, wrapping
 * at the end.
 */
#include "export/panels/window_tabs.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "export/panels/arc_edges.h"

namespace kolvo::exporting {

using geometry::Point;
using geometry::Polygon;

Point spot_point(const Polygon& ring, const OutlineSpot& spot) {
  const std::size_t n = ring.size();
  if (n == 0) return {0, 0};
  const Point a = ring.vertices()[spot.edge % n];
  const Point b = ring.vertices()[(spot.edge % n + 1) % n];
  if (spot.edge < ring.edge_arcs().size()) {
    if (const std::optional<ArcEdge> arc = arc_edge(ring, static_cast<std::size_t>(spot.edge))) {
      const double angle = arc->start_angle + spot.t * arc->sweep;
      return {arc->centre.x + arc->radius * std::cos(angle), arc->centre.y + arc->radius * std::sin(angle)};
    }
  }
  return {a.x + spot.t * (b.x - a.x), a.y + spot.t * (b.y - a.y)};
}

OutlineSpot nearest_spot(const Polygon& ring, Point p) {
  const std::size_t n = ring.size();
  OutlineSpot best;
  if (n == 0) return best;
  double best_distance = INFINITY;
  const std::vector<Point>& v = ring.vertices();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = v[i];
    const Point e = v[(i + 1) % n] - a;
    const double ee = e.x * e.x + e.y * e.y;
    double u = 0.0;
    // An edge between two equal points would divide 0 by 0; u stays 0 and the distance is taken to
    // that point.
    if (std::hypot(e.x, e.y) != 0.0) {
      u = ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / ee;
      u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
    }
    const double distance = std::hypot(a.x + u * e.x - p.x, a.y + u * e.y - p.y);
    if (i == 0 || distance < best_distance) {
      best_distance = distance;
      best = {i, u};
    }
  }
  return best;
}

void window_tab_lists(std::span<const IslandLink> links, std::span<const part::PartGeometry> pieces,
                      std::vector<PieceTabs>& records) {
  struct Entry {
    std::uint64_t host = 0;
    std::uint64_t hole = 0;
    std::vector<OutlineSpot> spots;
  };
  std::vector<Entry> entries;
  for (const IslandLink& link : links) {
    if (!link.host_hole || link.nested >= pieces.size() || link.nested >= records.size()) continue;
    Entry* entry = nullptr;
    for (Entry& e : entries) {
      if (e.host == link.host && e.hole == *link.host_hole) entry = &e;
    }
    // Made even if the piece has no tabs, so that the host's old list is still replaced by an
    // empty one. The pointer serves this link only: a later emplace_back may move the entries.
    if (entry == nullptr) entry = &entries.emplace_back(Entry{link.host, *link.host_hole, {}});
    const Polygon& outline = pieces[link.nested].outline;
    for (const OutlineSpot& s : records[link.nested].tabs) {
      entry->spots.push_back(nearest_spot(link.window, spot_point(outline, s)));
    }
  }
  for (Entry& e : entries) {
    if (e.host < records.size() && e.hole < records[e.host].inner_tabs.size()) {
      records[e.host].inner_tabs[e.hole] = std::move(e.spots);
    }
  }
}

}  // namespace kolvo::exporting
