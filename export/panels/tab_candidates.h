// Where a holding tab could go on one contour: a straight edge's middle or,
// when long, a row between end margins; on request an arc's middle and where
// its normal faces along an axis. The part's edge lines steer which edges may
// carry sites; the cutter diameter d sets the margins.
//
// Millimetres, y up; edge i runs from vertex i to i + 1. Normals point out of
// the contour's region, whatever its winding.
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

inline constexpr std::uint32_t kShapeTest = 1u << 0;        // the edge-shape test on pieces over 60 x 60
inline constexpr std::uint32_t kSkipScaleLines = 1u << 8;   // scale-edge lines neither forbid nor mark tips
inline constexpr std::uint32_t kArcCandidates = 1u << 16;   // arc edges give candidates too
// Arcs too short for the straight edges' end margin at a sharp end give sites
// too, kept (d + 3) / 2 from it (the clearance a round piece's tabs keep): an
// outline of arcs alone (a leaf, a lens) would otherwise have no site at all.
inline constexpr std::uint32_t kShortArcs = 1u << 17;

// max(1.25 d, 22).
double tab_end_margin(double d);

// Straight edges in contour order, by increasing t; then arcs in contour order,
// each by its fraction list. With a panel each site carries the stock reach
// verdict (none is dropped for it); without one every site holds.
std::vector<TabSite> tab_site_candidates(const geometry::Polygon& contour, std::span<const part::EdgeMark> lines,
                                         std::uint32_t flags, double d, const PanelContext* panel);

}  // namespace kolvo::exporting
