// The records with which the job nesting keeps each order's parts together.
// Millimetres.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/design_document.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "nest/records.h"

namespace kolvo::job {

// Kept together in the smallest rectangle holding them, confined to a fixed
// rectangle, or nested into the room the other orders leave.
using OrderPlacing = document::OrderPlacing;

// The order of one part; entry i of the job's list belongs to the part whose
// id is i. The order nest tells orders apart by their numbers alone; they
// agree with `same_order` while an order's items share one placing.
struct PartOrder {
  OrderPlacing placing;
  std::string number;
};

// Equal placings: equal modes and, for a fixed one, equal sizes as numbers (a
// NaN never matches).
bool same_placing(const OrderPlacing& a, const OrderPlacing& b);
// Equal numbers and same_placing.
bool same_order(const PartOrder& a, const PartOrder& b);

struct OrderNestOptions {
  std::vector<nest::KeepOut> keep_outs;
  double board_width = 0;   // x extent
  double board_length = 0;  // y extent
  double spacing = 0;
  double margin = 0;
  double border_offset = 0;  // how far an order's parts are grown to form its outline
  double order_spacing = 0;  // the spacing of order blocks nested on the boards
  double in_hole_clearance = 0;
  double spacing_b = 0;
};

// The border and label of one order board: a closed ring around all the
// order's parts and the strokes of its engraved number, in one coordinate
// frame (the order board's while the block is made, the real board's after).
struct OrderBlock {
  OrderPlacing placing;
  std::string number;                 // empty when the order has none
  geometry::Polygon outline;
  std::vector<geometry::Path> label;  // empty without a number or without room for it
};

// One order board on its way to the real boards.
struct OrderBlockItem {
  OrderBlock block;                        // in the order board's coordinates
  std::vector<nest::Placement> placements;  // the order's parts as its own nest placed them
  bool may_quarter_turn = false;           // every part on that board may take quarter turns
};

// The job laid out order by order. Every board's marks are empty; a board
// holding parts of fewer than two orders has an empty block list.
struct OrderNestResult {
  std::vector<nest::NestBoard> boards;
  std::vector<std::uint32_t> unplaced;
  std::vector<std::vector<OrderBlock>> order_blocks;  // one list per board
};

// The options of a plain nest with these settings on a board of that size.
nest::NestOptions nest_options_of(const OrderNestOptions& options, double board_width, double board_length);

}  // namespace kolvo::job
