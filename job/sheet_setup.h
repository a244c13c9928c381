// What a job's layout starts from, settled once per run by the automatic nest
// and the manual layout alike: the order of every piece (which order it is
// cut for and how that order places its parts) and the board set-up (size,
// spacing, board marks and the widest order label the marks must make room
// for). Millimetres.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design/session_design.h"
#include "job/order_records.h"
#include "mark_base/settings.h"
#include "part/job_part.h"

namespace kolvo::job {

struct SheetSetup {
  std::string default_label;  // the label of a board of no order; always empty here
  std::string widest_label;   // the order number whose board label is widest
  double width = 800.0;       // SHEET_W
  double length = 1200.0;     // SHEET_L
  double spacing = 0.0;       // kept between parts: keep_stock_setting
  // SHEET_FURNITURE, as JobNestInput::sheet_furniture: 0 "yes" (datum guides,
  // panel number and order label), 1 "align" (the datum mark only), 2 "no".
  std::uint8_t furniture = 0;
  // The widest panel counter the boards must leave room for: the design's
  // piece count when it is larger than the job's (`BuiltJob::design_pieces`).
  std::uint64_t counter_bound = 0;
};

// One order per piece, in piece order: the order number and placing of the
// item whose 0-based place starts the piece's name "item/part#copy". A name
// that does not read, or names no item of `items`, gives the empty order
// (auto placing, no number).
std::vector<PartOrder> piece_labels(std::span<const part::JobPart> pieces,
                                    std::span<const design::JobItem> items);

// The board set-up from the job's settings (every key read is noted): SHEET_W
// 800 and SHEET_L 1200 unless a number is given, the spacing
// `keep_stock_setting`, SHEET_FURNITURE exactly "align" or "no" (a number read
// as its text), anything else "yes"; the widest label the first order number
// of the greatest `label_width`, empty when every number is.
SheetSetup sheet_setup(const mark_base::Settings& settings, std::span<const PartOrder> orders);

// The width of an order's board label (`order_label_text`, "#0007" for 7) as
// the board marks draw it (`stroke_text_width`, mm); 0 for an empty number.
double label_width(std::string_view number);

}  // namespace kolvo::job
