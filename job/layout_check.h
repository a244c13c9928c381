// The checks between a board layout and its use: the verdict on every pose of
// a hand-made layout (off its board, overlapping) with the pieces still to
// place, and the last guard before any drawing or export of a nested job, that
// every placed part and board mark lies on its board.
//
// Millimetres in the board frame: origin at the board's bottom-left datum
// corner, x along the width, y along the length. A shape lies on its board
// when its bounds lie within the board grown by 1e-6 on every side; two
// pieces whose bounding boxes meet within 1e-6 never overlap.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "job/job_nest_records.h"
#include "job/piece_pose.h"
#include "nest/nest_error.h"
#include "part/job_part.h"

namespace kolvo::job {

// The verdict on one pose whose piece exists; the pose's fields are copied.
struct PlacementCheck {
  std::string piece_id;
  std::uint32_t board = 0;
  double x = 0.0;
  double y = 0.0;
  std::int32_t rotation_deg = 0;
  std::string part;       // the piece's part name
  bool on_board = false;  // the turned, moved outline lies within its board (and the board within the cap)
  bool overlaps = false;  // the piece overlaps another placed piece on the same board
  bool valid = false;     // on_board, and none of overlaps, in_border, too_close
  // Judged against a sheet only: the outline reaches into the band the cut
  // and the clamps keep along the board's edges, or into an extra border.
  bool in_border = false;
  // Judged against a sheet only: the outline lies nearer another piece of its
  // board than the cut's width, so cutting either would cut into the other.
  bool too_close = false;

  friend bool operator==(const PlacementCheck&, const PlacementCheck&) = default;
};

struct LayoutCheck {
  std::vector<PlacementCheck> placements;  // one per pose of a known piece, in pose order
  std::vector<std::string> unplaced;       // ids of the pieces no checked pose names, in piece order
};

// Judges the poses on boards of `width` x `length`. A pose naming no piece
// (ids compare as bytes; of pieces sharing an id the last is found) is passed
// over. The overlap test is on the pieces' outlines alone, arcs replaced by
// straight pieces just outside them: a piece in another's hole overlaps it.
// The verdict belongs to the piece id, so two poses of one piece share it.
// A pose whose board is past the job's cap is off its board. Bad poses are
// never a failure; only turning, moving or flattening an outline fails (kind 1).
Result<LayoutCheck, nest::NestError> check_layout(std::span<const part::JobPart> pieces,
                                                  std::span<const ManualPlacement> placements, double width,
                                                  double length);

// check_layout on the sheet's boards, judged as the cut needs them: besides
// the above, a pose is in_border when its outline comes nearer an edge than
// the sheet's margin (the cut's width and the clamped band) or into one of
// its extra borders' strips, and too_close when it lies nearer another piece
// of its board than the cut's width without overlapping it. The datum corner,
// its label and the pins' squares stay the user's to cover by hand.
Result<LayoutCheck, nest::NestError> check_layout(std::span<const part::JobPart> pieces,
                                                  std::span<const ManualPlacement> placements,
                                                  const SheetLayout& sheet);

// In order; they point into `checks`.
std::vector<const PlacementCheck*> invalid_placements(std::span<const PlacementCheck> checks);

// The ids of the pieces that overlap another in the job's manual layout
// (byte order, each once); empty for an automatic layout, which is not checked.
// Fails as check_layout fails.
Result<std::set<std::string>, nest::NestError> manual_layout_overlaps(const JobNest& job);

// Pieces left in the palette to place (such as those a raised quantity adds);
// 0 for an automatic layout.
std::size_t manual_pieces_not_placed(const JobNest& job);

// Succeeds when every placed part (turned and moved as `PartGeometry::placed`
// places it) and every board mark lies on its board, board by board, a board's
// parts before its marks. Fails at the first offender with "no part {i}"
// (kind 0) for a placement naming no piece, the placing's own failure,
// "minX (inf) must be <= maxX (-inf)" (or the minY form) for a mark with no
// usable point, or
// "{label} on panel {N} extends outside the {W} × {L} mm board (bounds x[{min x}, {max x}] y[{min y}, {max y}])"
// (kind 1), the label "part '{name}'" or "furniture '{mark id}'", W and L with
// no decimals and the bounds with two. A NaN bound counts as outside.
Result<void, nest::NestError> place_board_parts(const JobNest& job);

// A placed part that does not lie on its board: its board (from 0), its place
// among the board's placements, and place_board_parts' sentence on it.
struct OffBoardPiece {
  std::size_t board = 0;
  std::size_t placement = 0;
  std::string message;
};

// Every placed part that does not lie on its board, board by board in
// placement order (a hand placement may overhang; a nest never does). Fails
// as place_board_parts fails for a placement naming no part or one that
// cannot be placed.
Result<std::vector<OffBoardPiece>, nest::NestError> off_board_pieces(const JobNest& job);

// For a view that shows the rest while the layout says what overhangs.
JobNest without_pieces(const JobNest& job, std::span<const OffBoardPiece> pieces);

}  // namespace kolvo::job
