// Which straight edges of a piece's outline can carry a router holding tab,
// and where two pieces present such edges to each other across a narrow gap.
// The router's tab placement and the nest run (are copies set side by side
// facing each other with long edges?) ask these. Everything reads a piece's
// outline and edge marks only.
//
// Conventions: millimetres, y up; edge i runs from vertex i to vertex i + 1,
// the last edge back to vertex 0. Normals are unit vectors pointing out of the
// piece whatever the winding of the outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "product/part/part_geometry.h"

namespace kolvo::product {

// One edge that can carry a tab.
struct TabEdge {
  geometry::Point start;      // the edge's first vertex
  geometry::Point normal;     // out of the piece
  std::size_t edge = 0;       // index in the outline
  geometry::Point direction;  // unit, start to end
  double length = 0.0;        // mm

  friend bool operator==(const TabEdge&, const TabEdge&) = default;
};

// One end of a contact. `side` is the normal's direction by its larger
// component: 0 = +x, 1 = +y, 2 = -x, 3 = -y (|x| >= |y| picks the x side).
struct EdgeSite {
  geometry::Point point;
  geometry::Point normal;
  std::size_t edge = 0;
  double fraction = 0.0;     // of the edge's length, from its start
  double edge_length = 0.0;  // mm
  // The site record's three bytes: always 0, the side, always 1.
  std::uint8_t lead = 0;
  std::uint8_t side = 0;
  std::uint8_t trail = 1;

  friend bool operator==(const EdgeSite&, const EdgeSite&) = default;
};

// Where a tab edge of the first piece faces one of the second.
struct EdgeContact {
  std::uint64_t first = 0;   // the index the caller gave the first piece
  std::uint64_t second = 0;  // and the second
  EdgeSite on_first;
  EdgeSite on_second;

  friend bool operator==(const EdgeContact&, const EdgeContact&) = default;
};

struct TabEdgeOptions {
  // Reject the notch bottoms and comb steps of finger joints on pieces whose
  // outline box is more than 60 mm on its shorter side.
  bool comb_tests = false;
  bool skip_scale_marks = false;  // edge marks with `scale` set are ignored
};

// Called once per candidate edge: index, start, end, length, outward normal.
using TabEdgeCollector =
    std::function<void(std::size_t edge, geometry::Point start, geometry::Point end, double length,
                       geometry::Point normal)>;

// Reports every straight edge that can carry a tab, in outline order: long
// enough (tab_width + 3 mm, or 3 mm where both neighbours continue it in a
// straight line), not covered by an edge mark without `tab` (a covering mark
// with `tab` keeps it whatever else holds), and, with comb tests, not the
// bottom of a notch nor a comb step outside a comb gap. Arc edges never.
void tab_edge_candidates(const geometry::Polygon& outline, std::span<const EdgeMark> edge_marks,
                         TabEdgeOptions options, double tab_width, const TabEdgeCollector& collect);

// The collector that appends the candidate as a TabEdge.
void collect_tab_edge(std::vector<TabEdge>& edges, std::size_t edge, geometry::Point start, geometry::Point end,
                      double length, geometry::Point normal);

// Contacts between tab edges of `first` and `second` that face each other
// (normals opposed) across a gap above 1e-6 and at most 2 x tab_width, at
// positions every 30 mm or so (1 to 8) along their shared stretch less an end
// margin of max(1.25 x tab_width, 22 mm) at each end. Ordered by the first
// piece's edge, then the second's, then position. Both option flags on.
std::vector<EdgeContact> facing_edge_contacts(const PartGeometry& first, std::uint64_t first_index,
                                              const PartGeometry& second, std::uint64_t second_index,
                                              double tab_width);

enum class RepeatAxis : std::uint8_t { X = 0, Y = 1 };

// Whether a copy of the piece set beside it along the axis, `gap` mm clear of
// its outline box, has facing-edge contacts with it. The mapping's failure (a
// record whose lists are not parallel) comes back unchanged.
Result<bool> repeat_contacts(const PartGeometry& piece, double tab_width, double gap, RepeatAxis axis);

}  // namespace kolvo::product
