// Item marks: each piece's label (the order's number leading in "order" mode)
// engraved on the board's skeleton beside it, with a small arrow at the piece.
// The first arrow and label position, in a fixed order, wholly on the mark
// area (the skeleton inside the clamped edge band, less order borders and
// labels) and 0.5 mm clear of keep-outs and marks already placed wins; a piece
// none fits is reported by name. Deterministic; board millimetres.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/settings/board_mark.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"
#include "part/piece_name.h"

namespace kolvo::job {

struct ItemMarks {
  // Per board: a copy of its existing marks, then its item marks in piece order.
  std::vector<std::vector<document::BoardMark>> board_marks;
  // Boards in order, pieces in order.
  std::vector<std::string> unmarked_pieces;
};

// `existing_marks` sets the number of output lists; a board past the end of
// `boards` keeps its existing marks only, one past `order_blocks` has no
// borders to avoid. `parts` indexed by part id; `full_labels` (the job mode's)
// and `plain_labels` (item and copy) one per part, a board of two or more
// orders using the full ones. A mark id is "panel-{board}-item-{item}-{piece}-{j}"
// (j: 0 the arrow's shaft, 1 its head, 2 on the label's strokes).
//
// Failures of the board's geometry (pieces, cut regions, skeleton, offsets)
// fail the call with their own messages. An edge stock leaving no board, or an
// empty skeleton, is no failure: every piece is reported unmarked. A label
// path without points reserves no room. The token is checked per board and per
// piece (Cancelled).
Result<ItemMarks, nest::NestError> add_item_marks(const std::vector<std::vector<document::BoardMark>>& existing_marks,
                                                  const std::vector<nest::NestBoard>& boards,
                                                  std::span<const part::JobPart> parts,
                                                  const std::vector<std::string>& full_labels,
                                                  const std::vector<std::string>& plain_labels,
                                                  const std::vector<PartOrder>& part_orders,
                                                  std::vector<nest::KeepOut> keep_outs, double width, double length,
                                                  double cut_width, double edge_stock,
                                                  const std::vector<std::vector<OrderBlock>>& order_blocks);

using part::PieceName;
using part::parse_piece_id;

}  // namespace kolvo::job
