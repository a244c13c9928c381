// The SVG files a machine operator runs one after the other for one board of
// an exported job: a file per set of export steps (cut, engrave, veneer, or
// all of them combined) and the skeleton file for reference. Each file is the
// board's page, its pieces' groups and the furniture marks the steps call for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "document/settings/board_mark.h"
#include "export/boards/board_files.h"
#include "export/boards/board_layers.h"
#include "export/panel_svg/export_prep.h"
#include "export/panels/tabbed_panel.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::exporting {

// What the export hands over for one board; everything is borrowed.
struct PanelStepContext {
  std::span<const part::JobPart> parts;
  std::span<const nest::Placement> placements;
  std::span<const PieceTabs> holding;  // the board's panel records, one per placement
  const std::vector<std::vector<BlockIds>>* style_ids = nullptr;  // per board, per placement; may be null
  double sheet_width = 0.0;
  double sheet_length = 0.0;  // the page height and the line y is mirrored about
  double tool_radius = 0.0;   // half of TOOL
  double cutter_radius = 0.0;  // the router's; 0 on a laser
  double slug_small_mm2 = 0.0;
  std::uint64_t board_index = 0;
};

// Appends (name, SVG text) of the board's file for `steps`: each piece that
// draws something for them a group (titled "Item {n}: {part} ({label})",
// the item numbered from 1) of its veneer scores, cut paths and engraving, in
// that order, then the furniture marks ("pin", "pincheck", "datum" with cut,
// veneer or pocket, "island" with cut, "engrave" with engrave). Cut writes
// the through cuts only, Pocket the pockets and countersinks only; a hole
// with another piece nested in it is never marked "pocket-fully".
// Fails with "no part {i}" (kind 0), the layer writers' or the placing's
// failure; nothing is appended then.
Result<void, nest::NestError> write_step_file(std::vector<BoardFile>& files, const PanelStepContext& context,
                                              std::string name, ExportStepSet steps,
                                              std::span<const document::BoardMark> marks);

// One pocket or countersink of a board, for the operator's instructions.
struct PocketLine {
  std::string piece;  // the piece's title, as its group in the files carries it
  double depth = 0.0;
  std::optional<double> countersink;
  bool from_front = true;
};

// Every pocket and countersink of the board's pieces, in placement order.
std::vector<PocketLine> board_pockets(std::span<const part::JobPart> parts,
                                      std::span<const nest::Placement> placements);

// The board's skeleton file, the TOOL diameter as the skeleton's clearance.
Result<std::string, nest::NestError> write_skeleton_file(std::span<const part::JobPart> parts,
                                                         std::span<const nest::Placement> placements,
                                                         double sheet_width, double sheet_length, double tool);

}  // namespace kolvo::exporting
