// The job nested order by order: each `auto` or `fixed` order packed by
// itself on its own thread, each of its boards turned into a bordered,
// labelled block, the blocks nested on the real boards as single parts, the
// parts of `distribute` orders filled into the room left and onto new boards.
// A board that holds parts of two or more orders keeps its blocks (the
// borders later drawn on it); other boards keep none. Millimetres.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// The settings of the block nest: the keep-outs grown by the border offset,
// the order spacing between blocks, the margin less the border offset (of at
// least half the parts' spacing).
nest::NestOptions block_nest_options(const OrderNestOptions& options);

// The blocks placed on boards: each block nested as one part under its
// outline, then its parts, outline and label carried to where it landed; a
// block that fits no board gets a board of its own, as its order left it.
// `unplaced` comes back unchanged as the result's list.
Result<OrderNestResult, nest::NestError> nest_order_blocks(const std::vector<OrderBlockItem>& items,
                                                           const std::vector<nest::NestPart>& parts,
                                                           const OrderNestOptions& options,
                                                           std::vector<std::uint32_t> unplaced);

// The distribute parts nested into the room the blocks leave, board by board
// (everything still unplaced offered to each board once, the board's blocks'
// boxes kept out), the rest onto new boards appended with empty block lists.
// Returns the ids that found no place.
Result<std::vector<std::uint32_t>, nest::NestError> fill_distributed_parts(
    const std::vector<nest::NestPart>& parts, std::vector<nest::NestBoard>& boards,
    std::vector<std::vector<OrderBlock>>& order_blocks, const OrderNestOptions& options);

// Copies (sharing geometry) of the parts whose order has this number; a part
// whose id is no index of `part_orders` belongs to no order.
std::vector<nest::NestPart> parts_of_order(const std::vector<nest::NestPart>& parts,
                                           const std::vector<PartOrder>& part_orders, std::string_view number);
// The orders in order of first appearance of their numbers, each with its
// first entry's placing.
std::vector<PartOrder> distinct_orders(const std::vector<PartOrder>& part_orders);
// The parts of the list's `distribute` orders, order after order.
std::vector<nest::NestPart> distribute_parts(const std::vector<PartOrder>& orders,
                                             const std::vector<nest::NestPart>& parts,
                                             const std::vector<PartOrder>& part_orders);

// The job's layout. `part_orders[i]` is the order of the part whose id is i.
// The order fills run one thread each under the caller's token; their
// progress is gathered and forwarded through the caller's progress context
// (below its total) while the caller waits. An order's nest that throws, or a
// thread that cannot start, is "an order's nest panicked"; the first failure
// in order wins and nothing partial is returned.
Result<OrderNestResult, nest::NestError> nest_orders(const std::vector<nest::NestPart>& parts,
                                                     const std::vector<PartOrder>& part_orders,
                                                     const OrderNestOptions& options);

}  // namespace kolvo::job
