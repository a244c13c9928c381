// What a job's layout starts from, settled once per run by the automatic nest
// and the manual layout alike: every piece's order and the board set-up.
// Millimetres.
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
  // As JobNestInput::sheet_furniture: 0 "yes" (datum guides, panel number and
  // order label), 1 "align" (the datum mark only), 2 "no".
  std::uint8_t furniture = 0;
  // The widest panel counter to leave room for: the design's piece count when
  // larger than the job's (`BuiltJob::design_pieces`).
  std::uint64_t counter_bound = 0;
};

// Per piece, the order of the item whose 0-based place starts its name
// "item/part#copy"; a name that does not read or names no item gives the empty
// order (auto placing, no number).
std::vector<PartOrder> piece_labels(std::span<const part::JobPart> pieces,
                                    std::span<const design::JobItem> items);

// Every key read is noted. SHEET_W 800 and SHEET_L 1200 unless a number is
// given; SHEET_FURNITURE exactly "align" or "no" (a number read as its text),
// anything else "yes"; the widest label the first order number of the greatest
// `label_width`, empty when every number is.
SheetSetup sheet_setup(const mark_base::Settings& settings, std::span<const PartOrder> orders);

// The width of an order's board label (`order_label_text`, "#0007" for 7) as
// the board marks draw it (`stroke_text_width`, mm); 0 for an empty number.
double label_width(std::string_view number);

}  // namespace kolvo::job
