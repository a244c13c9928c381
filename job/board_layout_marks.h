// The layout marks of a nested job's boards, in this order on each: the
// furniture (datum corner marks and one engraved line of the datum coordinate,
// board number and order number), the borders and labels of the order blocks
// sharing the board, the alignment pins (check ring and four ticks each) on
// boards worked on both faces, and the pieces' item marks when asked for; and
// the warnings the marks give. Board millimetres.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "document/settings/board_mark.h"
#include "job/job_nest_records.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "part/job_part.h"

namespace kolvo::job {

struct BoardLayoutMarks {
  std::vector<std::vector<document::BoardMark>> board_marks;  // one list per board
  std::vector<std::string> unmarked_pieces;  // pieces the item marks found no room for
  std::vector<std::string> label_warnings;   // an order label shortened to end on its board
};

// `sheet_furniture` 0: datum marks and text line, 1: datum marks only, else
// none. `board_labels[i]` is board i's order label (empty past the end). Only
// the item marks can fail (and a cancelled token, checked per board); any other
// mark that cannot be made (a pin circle of no radius) is left out.
Result<BoardLayoutMarks, nest::NestError> board_layout_marks(const SheetLayout& sheet, const OrderNestResult& layout,
                                                             std::uint8_t sheet_furniture,
                                                             std::span<const part::JobPart> parts,
                                                             const std::vector<PartOrder>& part_orders,
                                                             const std::vector<std::string>& board_labels);

// The marks, their furniture line renumbered for a job numbering its boards
// across stocks, to read its panel folder's number: the stock's counter "{board}/{boards}"
// (marks "panel-{board}-label-*", `board` from 1) becomes "{panel}/{panels}"
// with ids "panel-{panel}-label-*" whenever there are two or more panels; the
// order label after it moves by the change of width, ids "panel-{panel}-order-*".
// Marks without the text line (SHEET_FURNITURE "align" or "no") come back
// unchanged. The nest reserves room for the design's widest counter
// (`SheetSetup::counter_bound`), so the new line stays clear of the pieces.
std::vector<document::BoardMark> renumber_board_label(std::span<const document::BoardMark> marks, std::size_t board,
                                                    std::size_t boards, std::uint64_t panel, std::uint64_t panels);

// Per piece: "{item}-{copy}" (both from 1) when the item has several copies of
// that part, else "{item}"; "1" for a name that does not read. Mode 2 leads
// with the order's label ("#0007 1-2") where the order has a number.
std::vector<std::string> item_mark_labels(std::span<const part::JobPart> parts,
                                          const std::vector<PartOrder>& part_orders, std::uint8_t mode);

// "panel {}: order {} has no room for its number inside its border; ..." for
// every numbered block whose label found no room.
std::vector<std::string> order_border_warnings(const std::vector<std::vector<OrderBlock>>& order_blocks);

// One warning per unmarked piece, naming the smallest mark height tried.
std::vector<std::string> unmarked_piece_warnings(const std::vector<std::string>& texts);

}  // namespace kolvo::job
