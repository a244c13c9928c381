// The records of a job's nest: its board set-up and input, the key by which a
// later run knows a layout still holds, and the nested job. Millimetres; x
// along a board's `width`, y along its `length`, origin at the datum corner.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "document/design_document.h"
#include "document/settings/board_mark.h"
#include "document/settings/machining_settings.h"
#include "job/fill_styles.h"
#include "job/order_records.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::job {

// The alignment pin row as a board was planned for it: the machine's row, the
// board width the dowel pair was chosen for and half the pair's spacing. The
// pins of a board lie at (board_width / 2 -/+ half_spacing, row.edge), of
// radius (row.d + row.fit) / 2.
struct SheetPinRow {
  document::PinRow row;
  double board_width = 0.0;
  double half_spacing = 0.0;
  // Every board worked on both faces (not a laser job, SCORE_EDGES
  // "front_back") gets the pins, not only those holding a back-faced piece.
  bool scored_both_faces = false;
};

// Made from the stock's settings (or by `nest_parts` for loose parts).
struct SheetLayout {
  // The board marks' rectangles (the datum corner and its label strip) first,
  // then the squares round the alignment pins, then the extra borders' strips.
  std::vector<nest::KeepOut> keep_outs;
  std::size_t mark_keep_outs = 0;  // how many of keep_outs are the board marks'
  std::size_t pin_keep_outs = 0;   // and how many after them the pins'
  std::vector<std::string> pin_row_warnings;
  std::optional<SheetPinRow> pin_row;  // set: two-sided boards, nested a second time half-turned
  double width = 0.0;                  // SHEET_W, the x extent
  double length = 0.0;                 // SHEET_L, the y extent
  double keep_stock = 0.0;             // stock kept round the parts
  double cut_width = 0.0;              // the kerf or the router tool
  double cut_plus_edge = 0.0;          // cut width plus the edge stock: the nest's board margin
  double edge_stock = 0.0;             // the clamped band along the board's edges
  double part_gap = 0.0;               // between a part and a part nested in its window
  double array_gap = 0.0;              // between the copies of an array
  bool edge_stock_on = false;          // SHEET_EDGE_STOCK "yes"
  std::uint8_t item_marks = 0;         // ITEM_MARKS: 0 "no", 1 "yes", 2 "order"
  // The most boards a panel counter of the furniture line may count, after
  // any renumbering across stocks: the order label is fitted after the widest.
  std::uint64_t counter_bound = 0;
};

// Receives the stage reports of a run. Made, called and released on the
// thread that runs the nest.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void report(std::string_view stage, std::uint64_t done, std::uint64_t total) = 0;
};

struct JobNestInput {
  std::vector<part::JobPart> parts;  // one per physical piece; a part id is an index here
  std::vector<PartOrder> part_orders;   // parallel to `parts`
  std::string label_text;  // replaces the order number on boards of at most one order when not empty
  std::shared_ptr<ProgressSink> progress;  // may be null: nothing is reported
  // SHEET_FURNITURE: 0 datum marks and the text line, 1 ("align") the datum
  // marks only, 2 ("no") nothing.
  std::uint8_t sheet_furniture = 0;
};

// Everything that decides the boards of a job nest.
struct NestKey {
  std::vector<nest::NestPart> parts;  // share the pieces' polygons
  std::vector<PartOrder> part_orders;
  std::vector<nest::KeepOut> keep_outs;
  double width = 0.0;
  double length = 0.0;
  double keep_stock = 0.0;
  double cut_plus_edge = 0.0;
  double cut_width = 0.0;
  double part_gap = 0.0;
  double array_gap = 0.0;
  bool has_pin_row = false;
};

// The key of a nested job that the job pipeline laid out without a nest run
// (the manual layout): a copy of the poses it was laid out from, which the
// layout checks judge again. Such a result is never reused by a nest run.
struct NoNestRunKey {
  std::vector<document::PiecePose> placements;
};

using JobNestKey = std::variant<NestKey, NoNestRunKey>;

struct JobNest {
  std::vector<part::JobPart> parts;  // texts copied, geometry and item record shared
  std::vector<nest::NestBoard> boards;  // in nest order
  std::vector<std::uint32_t> unplaced;  // indices of pieces that found no place
  std::vector<std::vector<OrderBlock>> order_blocks;  // per board
  SheetLayout sheet;
  std::string label_text;
  std::vector<std::vector<document::BoardMark>> board_marks;  // per board
  std::vector<std::string> warnings;
  JobNestKey key;
  // The layout is the edits' (only an edit's changed pieces were placed again,
  // the rest kept where they stood, or it was so restored from the file): a
  // nest from scratch would not give it again, so the file keeps it.
  bool kept_over_edits = false;
};

// All taken over but the sheet and the label text, which are copied.
JobNest assemble_job_nest(std::vector<part::JobPart> parts, OrderNestResult layout, const SheetLayout& sheet,
                          std::string_view label_text, std::vector<std::vector<document::BoardMark>> board_marks,
                          std::vector<std::string> warnings, JobNestKey key);

}  // namespace kolvo::job
