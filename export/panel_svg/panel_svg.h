// Every board of a stock's nested job in one SVG document, in a near-square
// grid: each piece a group of its machining paths and engraving, each board's
// skeleton (the web left once the pieces are cut) when asked, and its
// furniture marks. For the sheet view and previews; the per-panel export
// files reuse the same groups.
//
// A board's own coordinates are millimetres from its bottom-left corner, y up;
// board k is drawn at (x + x_offset, flip_y - y).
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

struct SkeletonSpec {
  std::string id;
  double sheet_width = 0.0;
  double sheet_length = 0.0;
  double web = 0.0;  // board_skeleton's clearance
  double x_offset = 0.0;
  double flip_y = 0.0;
};

// The group "skeleton" (grey hairlines, no fill) of rings "{id}-{i}". Fails
// with the placing's, the skeleton's or the writer's failure (kind 0 for a
// placement naming no piece, else kind 1).
Result<void, nest::NestError> write_skeleton_group(formats::SvgWriter& writer, std::span<const part::JobPart> parts,
                                                   std::span<const nest::Placement> placements,
                                                   const SkeletonSpec& spec);

// The stamped document; skeletons drawn with clearance `skeleton_web`, when
// above 0, on boards with marks. `progress` (may be null) gets "render" after
// every piece, counting from 1 to all boards' placements. Fails with
// `Cancelled` when the thread's token is set before the work or a piece, with
// the layout checks' failures ("no part {i}" among them), or the writer's;
// nothing partial. With a memo, kept groups are not written again (the
// document is the same byte for byte).
Result<std::string, nest::NestError> write_panel_svg(const job::JobNest& job, double board_gap, double skeleton_web,
                                                     job::ProgressSink* progress, PieceGroupMemo* memo = nullptr);

}  // namespace kolvo::exporting
