// A board's files besides its front machining files, for a board worked from
// both faces or registered on the machine's pin row: the pin-hole file (with
// the corner trim) of a board with pin marks, the back-veneer file of an
// unpinned board scored on both faces, and the back-face engraving file (with,
// on a pinned board scored on both faces, the back veneer). The context
// carried from board to board records what the setup sheet words afterwards.
// Millimetres, y up from the datum corner.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "document/settings/board_mark.h"
#include "document/settings/machining_settings.h"
#include "geometry/point.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::exporting {

// The reference-corner trim: TRIM_CORNER "yes" with TRIM_WIDTH and TRIM_LENGTH.
struct CornerTrim {
  bool on = false;
  double width = 0.0;
  double length = 0.0;
  friend bool operator==(const CornerTrim&, const CornerTrim&) = default;
};

// A board that got a pin-hole file, for the setup sheet.
struct PinnedBoard {
  CornerTrim trim;
  std::vector<geometry::Point> pins;  // ascending x
  std::uint64_t panel = 0;            // 0-based
  double sheet_w = 0.0;
  bool laser_only = false;
  bool router_only = false;
  std::uint8_t score_edges = 0;  // 0 none, 1 front, 2 front and back
  friend bool operator==(const PinnedBoard&, const PinnedBoard&) = default;
};

// One per job export.
struct BoardExportContext {
  CornerTrim trim;
  document::PinRow pin_row;
  std::vector<PinnedBoard> pinned_boards;  // in export order
  double sheet_w = 0.0;
  double sheet_l = 0.0;
  double thickness = 5.0;  // T
  double cutter_radius = 0.0;
  double cut_width = 0.0;
  // Whole job indices (a job may pass 65,535 boards).
  std::set<std::uint64_t> back_boards;
  std::uint64_t panel_offset = 0;  // added to a board's index for its 0-based panel number
  bool laser_only = false;         // MACHINING "laser"
  bool router_only = false;        // MACHINING "router"
  std::uint8_t score_edges = 0;    // 0 none, 1 front, 2 front_back (0 on a laser)
};

// Read from T, the machining settings, MACHINING, TOOL, the pin row, the
// corner trim and the cut width, in that order; the pin row's failure.
Result<BoardExportContext, nest::NestError> board_export_context(const mark_base::Settings& settings, double sheet_w,
                                                                 double sheet_l);

// Drilled once, before the first pinned board: a circle of the dowel's
// diameter and fit at each hole of the row on its line, to the row's depth,
// ids "spoilboard-pin-{k}", on a page one diameter past the last hole and the
// line. "no pin row is set" for fewer than two holes (an input failure), or
// the circle's or the writer's failure.
Result<std::string, nest::NestError> spoilboard_pin_file(const document::PinRow& row);

// The first arc side's centre of each "pin" mark, in ascending x (stable, IEEE
// total order); a pin mark without arcs gives nothing.
std::vector<geometry::Point> pin_hole_centres(std::span<const document::BoardMark> marks);

inline constexpr std::size_t MAX_CORNER_TRIM_PASSES = 1000;

// Ascending: from TRIM_WIDTH less the cut's radius r down by 1.6 r while above
// r. Fails with a sentence beyond MAX_CORNER_TRIM_PASSES (a tiny cut width, an
// endless width).
Result<std::vector<double>, nest::NestError> corner_trim_passes(double trim_width, double cut_width);

// (name, SVG text).
using BoardFile = std::pair<std::string, std::string>;

// N the panel number from 1: "panel-{N}-pins.svg" or
// "panel-{N}-veneer-back.svg", then "panel-{N}-back.svg" when a part has a back
// face (or the pinned board's veneer is scored on the back), noting the board
// in the context's pinned and back boards. Fails with "no part {i}" (kind 0)
// for a placement naming no piece, the placing's failure, a pin-hole radius
// not positive, the trim's pass cap, or an SVG writer's failure (kind 1), and
// then returns no file; a pinned board's record, appended first, stays.
Result<std::vector<BoardFile>, nest::NestError> export_board_files(BoardExportContext& context,
                                                                   std::uint64_t board_index,
                                                                   std::span<const part::JobPart> pieces,
                                                                   std::span<const nest::Placement> placements,
                                                                   std::span<const document::BoardMark> marks);

}  // namespace kolvo::exporting
