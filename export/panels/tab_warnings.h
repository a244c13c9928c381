// The planner's results as warnings for the user: per board, the notes of the
// pieces that are not well held and the pieces carrying a tab on a scale edge
// (whose nib wants sanding flush); and the arc-exact perimeter of an outline,
// by which the planner chooses how many tabs a contour gets.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/polygon.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"

namespace kolvo::exporting {

struct TabReports {
  std::vector<std::string> notes;  // label + ": " + note of each piece not well held
  std::vector<std::string> scale_edge_pieces;  // labels of the pieces tabbed on a scale edge

  friend bool operator==(const TabReports&, const TabReports&) = default;
};

// The item and part names of the job's parts cut more than once for one item,
// whose labels say which copy they are. One pass over the job's parts.
using RepeatedParts = std::set<std::pair<std::int64_t, std::string>, std::less<>>;
RepeatedParts repeated_parts(const job::JobNest& job);

// The reports of board `board` of the job, its panel numbered board + offset
// + 1 in the labels ("panel {}, item {}, {part name as people read it}", and
// " ({item}-{copy})" after a part the item has several of, as the panels'
// instructions number them; `repeated` is repeated_parts of the job, found
// here when absent, which a caller going over many boards saves). A board index past the
// panels or the job's boards gives two empty lists; placement i goes with
// holder i, as far as both lists reach. Fails with "no part {}" (an input
// failure) for a placement naming no piece of the job, or one without geometry.
Result<TabReports, nest::NestError> tabs_on_flagged_edges(const job::JobNest& job, std::span<const TabbedPanel> panels,
                                                          std::size_t board, std::size_t offset,
                                                          const RepeatedParts* repeated = nullptr);

// A note of the job's own that opens with its board ("panel {N}: …",
// "panel {N}, item …"), numbered as that stock's boards are numbered across a
// job of several: N + offset. Any other text comes back as it is.
std::string with_panel_offset(std::string text, std::size_t offset);

// The notes, then one "…: tabbed on a scale edge, having no other; sand the nib
// flush after cutting" per scale-edge piece.
inline constexpr std::string_view kScaleEdgeWarning = ": tabbed on a scale edge, having no other; sand the nib flush after cutting";
std::vector<std::string> tab_warnings(const TabReports& reports);

// The sum of the edge lengths in edge order, an arc edge counted as radius x
// |sweep| (coinciding ends: a full turn). 0 for a ring without vertices.
double outline_perimeter(const geometry::Polygon& outline);

}  // namespace kolvo::exporting
