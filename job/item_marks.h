// Item marks: every piece on a board gets its label (item number, copy number
// when the item has several, the order's number leading in "order" mode)
// engraved on the board's skeleton beside it, with a small arrow pointing at
// the piece. The first arrow and label position of a fixed search order that
// lies wholly on the mark area (the skeleton inside the clamped edge band,
// less the order borders and labels), 0.5 mm clear of the keep-outs and of
// the marks already placed, wins; a piece for which none fits is reported by
// name. Deterministic; board coordinates in millimetres.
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
  // One text per piece that got no mark, boards in order, pieces in order.
  std::vector<std::string> unmarked_pieces;
};

// The item marks of every board. `existing_marks` sets the number of output
// lists; a board past the end of `boards` keeps its existing marks only, one
// past the end of `order_blocks` has no order borders to avoid. `parts` are
// indexed by part id; `full_labels` and `plain_labels` (one per part) are the
// job mode's labels and the item-and-copy labels: a board holding two or more
// orders uses the full ones. A mark id is "panel-{board}-item-{item}-{piece}-{j}"
// (j: 0 the arrow's shaft, 1 its head, 2 on the label's strokes).
//
// The geometry of a board's pieces, cut regions and skeleton and the offsets of
// pieces and order outlines fail the call with their own messages. An edge
// stock that leaves no board inside it, or an empty skeleton, is no failure:
// nothing can be marked, so every piece is reported unmarked. A label path
// without points reserves no room. The calling thread's token is checked per
// board and per piece (Cancelled).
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
