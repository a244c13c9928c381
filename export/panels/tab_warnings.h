// The planner's results as the user's warnings: pieces not well held, and
// pieces tabbed on a scale edge (whose nib wants sanding flush).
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
  std::vector<std::string> scale_edge_pieces;  // labels

  friend bool operator==(const TabReports&, const TabReports&) = default;
};

// (item, part name) of parts cut more than once for one item, whose labels say
// which copy they are. One pass over the job's parts.
using RepeatedParts = std::set<std::pair<std::int64_t, std::string>, std::less<>>;
RepeatedParts repeated_parts(const job::JobNest& job);

// The reports of board `board`, its panel numbered board + offset + 1 in the
// labels ("panel {}, item {}, {part name as people read it}", and
// " ({item}-{copy})" after a part the item has several of). `repeated` (found
// here when null) saves a caller going over many boards the pass. A board
// index past the panels or boards gives empty lists; placement i goes with
// holder i as far as both reach. Fails with "no part {}" (an input failure)
// for a placement naming no piece of the job, or one without geometry.
Result<TabReports, nest::NestError> tabs_on_flagged_edges(const job::JobNest& job, std::span<const TabbedPanel> panels,
                                                          std::size_t board, std::size_t offset,
                                                          const RepeatedParts* repeated = nullptr);

// A note opening with its board ("panel {N}: …", "panel {N}, item …") gets
// N + offset, as the stock's boards are numbered across the job; any other
// text comes back as it is.
std::string with_panel_offset(std::string text, std::size_t offset);

// The notes, then per scale-edge piece
// "…: tabbed on a scale edge, having no other; sand the nib flush after cutting".
inline constexpr std::string_view kScaleEdgeWarning = ": tabbed on a scale edge, having no other; sand the nib flush after cutting";
std::vector<std::string> tab_warnings(const TabReports& reports);

// Arc-exact, which sets how many tabs a contour gets: an arc edge counts
// radius x |sweep| (coinciding ends: a full turn). 0 for no vertices.
double outline_perimeter(const geometry::Polygon& outline);

}  // namespace kolvo::exporting
