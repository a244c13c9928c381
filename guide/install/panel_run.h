// A run of pegboard panels hung side by side on stud spacers: panels, spacer
// columns with their pegs' slots and screw heights, the stud each screws into
// and how far off its centre, and a warning per column past its reach.
//
// Millimetres. x runs left to right from stud 1's centre in the result;
// heights from the panel outline's lowest edge. The row of studs is shifted in
// 0.1 mm steps across one stud spacing to keep the seam screws nearest their
// studs' centres.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/settings.h"
#include "product/product.h"

namespace kolvo::guide {

// The stud search tries one offset per 0.1 mm of the spacing, so the spacing
// bounds its work.
inline constexpr double kMinStudSpacing = 100.0;
inline constexpr double kMaxStudSpacing = 2000.0;

struct RunMember {
  std::string name;  // as shown
  const product::Product* product = nullptr;  // must outlive the call
  mark_base::Settings params;  // the item's own values, laid over the product's defaults
};

enum class SpacerKind { Seam, SeamSlotted, Bridge, End };

// "Seam spacer", "Seam spacer with hidden slots", "Bridge spacer", "End spacer".
std::string_view spacer_display_name(SpacerKind kind);
// The screw's reach off a stud's centre: 12.0, 12.0, 14.5, 10.0.
double spacer_reach(SpacerKind kind);

struct ColumnPosition {
  enum class Kind { LeftEnd, Seam, RightEnd };
  Kind kind = Kind::LeftEnd;
  std::uint64_t seam = 0;  // 1 for the leftmost seam; only for Seam
  friend bool operator==(const ColumnPosition&, const ColumnPosition&) = default;
};

struct SpacerColumn {
  ColumnPosition position;
  std::vector<double> heights;  // one screw per spacer, lowest first
  std::string label;            // the slots that take the column's pegs
  double x = 0.0;               // from stud 1
  double off_centre = 0.0;      // from the nearest stud's centre, positive to the right
  std::int32_t stud = 0;        // that stud, from 1
  SpacerKind spacer = SpacerKind::Seam;
};

struct RunPanel {
  std::string name;
  double width = 0.0;
  double left = 0.0;  // from stud 1
};

struct PanelRun {
  std::vector<RunPanel> panels;
  std::vector<SpacerColumn> columns;  // left end, seams left to right, right end
  std::vector<std::string> warnings;  // one per column past its reach, in column order
  double stud_spacing = 0.0;
  double first_stud = 0.0;  // stud 1's x from the first panel's left edge
  double height = 0.0;
  double joint_gap = 0.0;
};

// The first member that fails to read ends the call. The run's own reasons
// come as "not a run of Skadis panels on stud spacers: {reason}", the
// product's and the spacer reader's unchanged. Screws past their reach are
// warnings, not failures.
Result<PanelRun> build_panel_run(const std::vector<RunMember>& members);

// --- the steps, public for their tests ---

struct SlotColumn {
  double x = 0.0;             // from the panel's left bounding edge
  std::vector<double> slots;  // slot centre heights; a slot's number is its position + 1
};

struct PanelSlots {
  std::string name;
  std::vector<SlotColumn> columns;
  double width = 0.0;
  double height = 0.0;
};

struct RunSettings {
  double stud_spacing = 0.0;
  double joint_gap = 0.0;
  double height = 0.0;
  std::int32_t rows = 0;
  SpacerKind spacer = SpacerKind::Seam;
};

struct ColumnCandidate {
  std::vector<double> heights;
  std::string label;
  double x = 0.0;  // along the run from its origin
};

// build_panel_run after the members are read: at least one panel, `settings`
// the first panel's.
PanelRun lay_out_run(const std::vector<PanelSlots>& panels, const RunSettings& settings);

// Slot centres grouped into columns: sorted by sort_points_xy, a centre within
// 1e-6 of the last column's x joins it.
std::vector<SlotColumn> slot_columns(std::vector<geometry::Point> centres);

// `left_edge` is the left panel's left edge in run coordinates.
ColumnCandidate seam_column(const PanelSlots& left, double left_edge, const PanelSlots& right,
                            const RunSettings& settings);

// Of the listed columns that exist; `left_edge` in run coordinates.
std::vector<ColumnCandidate> end_candidates(const PanelSlots& panel, double left_edge,
                                            const std::vector<std::int64_t>& indices, std::string_view side,
                                            std::int32_t rows);

// The 1-based numbers of the slots at the heights (within 1e-6), ", "-joined.
std::string slot_numbers(const std::vector<double>& slots, const std::vector<double>& heights);

std::vector<std::string> reach_warnings(const std::vector<SpacerColumn>& columns);

}  // namespace kolvo::guide
