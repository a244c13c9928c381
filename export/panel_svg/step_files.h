// The SVG files an operator runs in turn for one board: one per set of export
// steps (cut, engrave, veneer, or combined) and the skeleton for reference,
// each the board's page, its pieces' groups and the marks the steps call for.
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

// Everything is borrowed.
struct PanelStepContext {
  std::span<const part::JobPart> parts;
  std::span<const nest::Placement> placements;
  std::span<const PieceTabs> holding;  // one per placement
  const std::vector<std::vector<BlockIds>>* style_ids = nullptr;  // per board, per placement; may be null
  double sheet_width = 0.0;
  double sheet_length = 0.0;  // the page height and the line y is mirrored about
  double tool_radius = 0.0;   // half of TOOL
  double cutter_radius = 0.0;  // 0 on a laser
  double slug_small_mm2 = 0.0;
  std::uint64_t board_index = 0;
};

// Appends the file for `steps` as (name, SVG text): each piece drawing
// something for them a group (titled "Item {n}: {part} ({label})", items
// from 1) of its veneer scores, cut paths and engraving, in that order, then
// the furniture marks ("pin", "pincheck", "datum" with cut, veneer or pocket,
// "island" with cut, "engrave" with engrave). Cut writes through cuts only,
// Pocket pockets and countersinks only; a hole with a piece nested in it is
// never marked "pocket-fully". Fails with "no part {i}" (kind 0), the layer
// writers' or the placing's failure, and then appends nothing.
Result<void, nest::NestError> write_step_file(std::vector<BoardFile>& files, const PanelStepContext& context,
                                              std::string name, ExportStepSet steps,
                                              std::span<const document::BoardMark> marks);

// For the operator's instructions.
struct PocketLine {
  std::string piece;  // the title its group in the files carries
  double depth = 0.0;
  std::optional<double> countersink;
  bool from_front = true;
};

// In placement order.
std::vector<PocketLine> board_pockets(std::span<const part::JobPart> parts,
                                      std::span<const nest::Placement> placements);

// `tool`, the TOOL diameter, is the skeleton's clearance.
Result<std::string, nest::NestError> write_skeleton_file(std::span<const part::JobPart> parts,
                                                         std::span<const nest::Placement> placements,
                                                         double sheet_width, double sheet_length, double tool);

}  // namespace kolvo::exporting
