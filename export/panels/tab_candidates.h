// The places on one contour where a holding tab could go: straight edges give a
// site at their middle or, when long, a row of sites between end margins; arc
// edges (on request) a site at the middle of the arc and where its normal faces
// along an axis. The part's edge lines steer which edges may carry sites; the
// cutter diameter d sets the margins.
//
// Conventions: millimetres, y up; edge i runs from vertex i to vertex i + 1.
// Normals point out of the region the contour encloses, whatever its winding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "export/panels/tab_sites.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// Flag bits of a candidate call.
inline constexpr std::uint32_t kShapeTest = 1u << 0;        // the edge-shape test on pieces over 60 x 60
inline constexpr std::uint32_t kSkipScaleLines = 1u << 8;   // scale-edge lines neither forbid nor mark tips
inline constexpr std::uint32_t kArcCandidates = 1u << 16;   // arc edges give candidates too
// Arcs too short for the straight edges' end margin at a sharp end give sites
// too, kept (d + 3) / 2 from it (the clearance a round piece's tabs keep): an
// outline of arcs alone (a leaf, a lens) would otherwise have no site at all.
inline constexpr std::uint32_t kShortArcs = 1u << 17;

// The end margin of a straight edge: max(1.25 d, 22).
double tab_end_margin(double d);

// The sites in order: straight edges in contour order, along one edge by
// increasing t; then arcs in contour order, each in the order of its fraction
// list. With a panel every site carries the stock reach verdict (no site is
// dropped for it); without one every site holds. Never fails.
std::vector<TabSite> tab_site_candidates(const geometry::Polygon& contour, std::span<const part::EdgeMark> lines,
                                         std::uint32_t flags, double d, const PanelContext* panel);

}  // namespace kolvo::exporting
