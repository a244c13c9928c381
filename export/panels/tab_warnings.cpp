/*
 * Turns the tab planner's verdicts into text for the user, and measures contours with their arcs
 * taken exactly. The set of repeated parts is built once per job and decides which labels need a
 * copy number; one board's placements are then walked beside its holders, and labels go into two
 * lists that are later flattened into lines. Renumbering works on finished text by reading its
 * prefix, so it depends on how the labels open. Nothing is kept between calls.
 */
#include "export/panels/tab_warnings.h"

#include <algorithm>
#include <cmath>

#include "export/panels/arc_edges.h"
#include "geometry/measures.h"
#include "geometry/segment_points.h"
#include "part/piece_name.h"

namespace kolvo::exporting {

namespace {

using geometry::Point;

// "panel {N}, item {M}, {name}": M is the item's place in the cut list plus
// one, read from the piece's name, 1 when the name does not read; the name as
// people read it, and which copy of it when the item has several.
std::string piece_label(const part::JobPart& part, std::size_t panel_number, const RepeatedParts& repeated) {
  const std::optional<part::PieceName> name = part::parse_piece_id(part.label);
  const std::uint64_t item = name ? static_cast<std::uint64_t>(name->item) + 1 : 1;
  std::string label = "panel " + std::to_string(panel_number) + ", item " + std::to_string(item) + ", " +
                      part::shown_part_name(part.geometry->name);
  // Item and copy count from zero and are shown from one: item 2, copy 0 of a repeated part ends
  // in " (3-1)". A label that does not parse gets no suffix.
  if (name && repeated.contains(std::pair<std::int64_t, std::string>{name->item, name->part}))
    label += " (" + std::to_string(item) + "-" + std::to_string(std::uint64_t{name->copy} + 1) + ")";
  return label;
}

// Whether the edge of the part's own outline that holds the spot lies on a scale line.
bool on_scale_edge(const part::PartGeometry& part, const OutlineSpot& spot) {
  const std::vector<Point>& v = part.outline.vertices();
  const std::size_t n = v.size();
  // The modulo takes the last edge back to vertex 0. With no vertices it would divide by zero, so
  // both ends fall to the origin instead.
  const Point a = n == 0 ? Point{} : v[spot.edge % n];
  const Point b = n == 0 ? Point{} : v[(spot.edge + 1) % n];
  // Both ends of the edge are tested and the spot's t plays no part, so tabs sharing an edge get
  // the same answer.
  return std::any_of(part.edge_marks.begin(), part.edge_marks.end(), [&](const part::EdgeMark& line) {
    return line.scale && geometry::segment_holds_points(line.from, line.to, a, b);
  });
}

}  // namespace

RepeatedParts repeated_parts(const job::JobNest& job) {
  RepeatedParts seen;
  RepeatedParts repeated;
  for (const part::JobPart& part : job.parts) {
    const std::optional<part::PieceName> name = part::parse_piece_id(part.label);
    if (!name) continue;
    std::pair<std::int64_t, std::string> key{name->item, name->part};
    // The insert fails from the second copy on. `seen` took its own copy of the key, so moving it
    // here is harmless, and a third copy changes nothing.
    if (!seen.insert(key).second) repeated.insert(std::move(key));
  }
  return repeated;
}

Result<TabReports, nest::NestError> tabs_on_flagged_edges(const job::JobNest& job, std::span<const TabbedPanel> panels,
                                                          std::size_t board, std::size_t offset,
                                                          const RepeatedParts* repeated) {
  TabReports reports;
  if (board >= panels.size() || board >= job.boards.size()) return reports;
  // Declared outside the branch so that the pointer set below stays valid through the loop.
  RepeatedParts found;
  if (repeated == nullptr) {
    found = repeated_parts(job);
    repeated = &found;
  }
  const std::vector<nest::Placement>& placements = job.boards[board].placements;
  const std::vector<PieceTabs>& holders = panels[board].holders;
  const std::size_t count = std::min(placements.size(), holders.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t p = placements[i].part;
    // The index is checked before it is used. One bad placement ends the call and drops the
    // reports already gathered for this board.
    if (p < 0 || static_cast<std::size_t>(p) >= job.parts.size() || job.parts[p].geometry == nullptr) {
      return nest::fail(nest::NestError::input("no part " + std::to_string(p)));
    }
    const part::JobPart& part = job.parts[static_cast<std::size_t>(p)];
    const std::string label = piece_label(part, board + offset + 1, *repeated);
    const PieceTabs& h = holders[i];
    if (!h.well_held) reports.notes.push_back(label + ": " + h.note);
    // Looks at the outer outline's tabs only, not at `inner_tabs`. A piece is listed once however
    // many tabs match, and it can stand in `notes` as well.
    if (std::any_of(h.tabs.begin(), h.tabs.end(),
                    [&](const OutlineSpot& spot) { return on_scale_edge(*part.geometry, spot); })) {
      reports.scale_edge_pieces.push_back(label);
    }
  }
  return reports;
}

std::string with_panel_offset(std::string text, std::size_t offset) {
  constexpr std::string_view kPanel = "panel ";
  if (offset == 0 || !text.starts_with(kPanel)) return text;
  std::size_t end = kPanel.size();
  std::uint64_t number = 0;
  // Eighteen digits always fit in 64 bits, so the number cannot overflow. A longer run leaves a
  // digit at `end`, and the next test then returns the text untouched.
  while (end < text.size() && end - kPanel.size() < 18 && text[end] >= '0' && text[end] <= '9')
    number = number * 10 + static_cast<std::uint64_t>(text[end++] - '0');
  // With offset 3, "panel 2: x" becomes "panel 5: x" and a bare "panel 2" becomes "panel 5", while
  // "panel 2b" and "panel : x" come back unchanged.
  if (end == kPanel.size() || (end < text.size() && text[end] != ':' && text[end] != ',')) return text;
  return std::string(kPanel) + std::to_string(number + offset) + text.substr(end);
}

std::vector<std::string> tab_warnings(const TabReports& reports) {
  std::vector<std::string> warnings = reports.notes;
  for (const std::string& label : reports.scale_edge_pieces) {
    warnings.push_back(label + std::string(kScaleEdgeWarning));
  }
  return warnings;
}

double outline_perimeter(const geometry::Polygon& outline) {
  const std::vector<Point>& v = outline.vertices();
  double total = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (const std::optional<ArcEdge> arc = arc_edge(outline, i)) {
      // The sweep is signed, hence the absolute value. Four quarter arcs of radius 10 add 4 x 10 x
      // 1.5708, about 62.83, where their chords would give about 56.57.
      total += arc->radius * std::fabs(arc->sweep);
    } else {
      total += geometry::distance(v[i], v[(i + 1) % v.size()]);
    }
  }
  return total;
}

}  // namespace kolvo::exporting
