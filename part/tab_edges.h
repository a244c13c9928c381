// Which straight edges of a piece's outline can carry a router holding tab,
// and where two pieces present such edges to each other across a narrow gap;
// only the outline and edge marks are read. Millimetres, y up; edge i runs
// from vertex i to vertex i + 1 (the last back to 0). Normals are unit vectors
// out of the piece, whatever the winding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::part {

struct TabEdge {
  geometry::Point start;
  geometry::Point normal;     // out of the piece
  std::size_t edge = 0;       // index in the outline
  geometry::Point direction;  // unit, start to end
  double length = 0.0;        // mm

  friend bool operator==(const TabEdge&, const TabEdge&) = default;
};

// How a tab site was found; a lower value is preferred.
enum class SiteKind : std::uint8_t {
  Prime = 0,      // on a straight edge long enough for its end margins, or a protrusion's tip
  Longest = 1,    // the middle of the longest edge when every edge is too short for its margins
  Short = 2,      // the middle of any other short straight edge
  Arc = 3,        // on an arc edge
  ScaleEdge = 4,  // on an edge that lies on a scale-edge line of the part
};

// The class of an outward normal by its larger component (|x| >= |y| picks the
// x side); a zero or negative-zero component counts as not negative.
enum class Side : std::uint8_t { PlusX = 0, PlusY = 1, MinusX = 2, MinusY = 3 };

Side tab_side(geometry::Point normal);

// One candidate or chosen holding-tab site on one contour. Two sites are the
// same site when their edges are equal and their t values differ by less than 1e-9.
struct TabSite {
  geometry::Point point;
  geometry::Point normal;  // unit, out of the region the contour encloses
  std::size_t edge = 0;
  double t = 0.0;  // of the edge's length from its start; of the sweep on an arc edge
  double edge_length = 0.0;  // mm; an arc edge: radius x |sweep|
  SiteKind kind = SiteKind::Prime;
  Side side = Side::PlusX;
  bool holds = true;  // the site reaches stock that stays (true where no panel was asked)

  friend bool operator==(const TabSite&, const TabSite&) = default;
};

// A tab that joins two pieces: where a tab edge of piece a faces one of piece b.
struct Bridge {
  std::uint64_t piece_a = 0;  // the index the caller gave the first piece
  std::uint64_t piece_b = 0;  // and the second
  TabSite site_a;
  TabSite site_b;

  friend bool operator==(const Bridge&, const Bridge&) = default;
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

// The unit tangent of edge `edge` (indices wrap) at its start or end: a
// straight edge's direction (zero when shorter than 1e-9), an arc's radius
// vector turned a quarter in the arc's sense (zero at its centre).
geometry::Point edge_tangent(const geometry::Polygon& contour, std::size_t edge, bool at_start);

// The collector that appends the candidate as a TabEdge.
void collect_tab_edge(std::vector<TabEdge>& edges, std::size_t edge, geometry::Point start, geometry::Point end,
                      double length, geometry::Point normal);

// Bridges between tab edges of `first` (piece a) and `second` (piece b) that
// face each other (normals opposed) across a gap above 1e-6 and at most 2 x
// tab_width, at positions every 30 mm or so (1 to 8) along their shared
// stretch less an end margin of max(1.25 x tab_width, 22 mm) at each end.
// Ordered by the first piece's edge, then the second's, then position. Both
// option flags on; every site is `Prime` and holds.
std::vector<Bridge> facing_edge_contacts(const PartGeometry& first, std::uint64_t first_index,
                                         const PartGeometry& second, std::uint64_t second_index,
                                         double tab_width);

enum class RepeatAxis : std::uint8_t { X = 0, Y = 1 };

// Whether a copy of the piece set beside it along the axis, `gap` mm clear of
// its outline box, has facing-edge contacts with it. The mapping's failure (a
// record whose lists are not parallel) comes back unchanged.
Result<bool> repeat_contacts(const PartGeometry& piece, double tab_width, double gap, RepeatAxis axis);

}  // namespace kolvo::part
