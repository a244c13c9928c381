// Every board of a stock's nested job in one SVG document, the boards side by
// side in a near-square grid: each placed piece a group holding its machining
// paths and its engraving, each board's skeleton (the web of stock left once
// the pieces are cut) when the view asks for it, and each board's furniture
// marks. The sheet view answers with it and the previews show it; the job
// export's per-panel files reuse the same groups.
//
// Coordinates: a board's own are millimetres from its bottom-left corner, y
// up; board k of the grid is drawn at (x + x_offset, flip_y - y).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "formats/svg_writer.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::exporting {

class PieceGroupMemo;

// Where board k lies in the drawing of a job of `boards` boards W x L apart by `gap`.
struct PanelGrid {
  std::uint64_t columns = 1;  // the least C >= 1 with C * C >= boards
  std::uint64_t rows = 1;     // at least 1, ceil(boards / C)
  double width = 0.0;
  double height = 0.0;
  double x_offset(std::uint64_t k) const { return (board_w + gap) * static_cast<double>(k % columns); }
  double flip_y(std::uint64_t k) const { return board_l + (board_l + gap) * static_cast<double>(k / columns); }

  double board_w = 0.0;
  double board_l = 0.0;
  double gap = 0.0;
};
PanelGrid panel_grid(std::uint64_t boards, double board_w, double board_l, double gap);

// One board's skeleton group.
struct SkeletonSpec {
  std::string id;
  double sheet_width = 0.0;
  double sheet_length = 0.0;
  double web = 0.0;  // handed to board_skeleton as its clearance
  double x_offset = 0.0;
  double flip_y = 0.0;
};

// The group "skeleton" (grey hairlines, no fill) of the board's skeleton
// rings, "{id}-{i}". Fails with the placing's, the skeleton's or the writer's
// failure (kind 0 for a placement naming no piece, else kind 1).
Result<void, nest::NestError> write_skeleton_group(formats::SvgWriter& writer, std::span<const part::JobPart> parts,
                                                   std::span<const nest::Placement> placements,
                                                   const SkeletonSpec& spec);

// The stamped document of every board of the job: `board_gap` between boards,
// the skeleton drawn with clearance `skeleton_web` on boards with marks when
// it is above 0. Progress goes to `progress` (null: none) as "render" after
// every piece, counting from 1 to the placements of all boards. Fails with
// `Cancelled` when the thread's token is set before the work or before a
// piece, with the layout checks' failures ("no part {i}" among them), or with
// the writer's failure; no partial document is returned. With a memo, a
// piece whose group the memo kept from the last document is not written
// again (the document is the same byte for byte).
Result<std::string, nest::NestError> write_panel_svg(const job::JobNest& job, double board_gap, double skeleton_web,
                                                     job::ProgressSink* progress, PieceGroupMemo* memo = nullptr);

}  // namespace kolvo::exporting
