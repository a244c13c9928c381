// The job nested order by order: each `auto` or `fixed` order packed alone on
// its own thread, each of its boards made a bordered, labelled block, the
// blocks nested on the real boards as single parts, the `distribute` orders'
// parts filled into the room left and onto new boards. Only a board holding two
// or more orders keeps its blocks (their borders drawn later). Millimetres.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// The keep-outs grown by the border offset, the order spacing between blocks,
// the margin less the border offset (at least half the parts' spacing).
nest::NestOptions block_nest_options(const OrderNestOptions& options);

// Each block nested as one part under its outline, its parts, outline and
// label carried to where it landed; a block fitting no board gets one of its
// own, as its order left it. `unplaced` comes back as the result's list.
Result<OrderNestResult, nest::NestError> nest_order_blocks(const std::vector<OrderBlockItem>& items,
                                                           const std::vector<nest::NestPart>& parts,
                                                           const OrderNestOptions& options,
                                                           std::vector<std::uint32_t> unplaced);

// The parts placed board by board into the room the blocks leave (all still
// unplaced offered to each board once, its blocks' boxes kept out), the rest
// onto new boards with empty block lists. Returns the ids that found no place.
Result<std::vector<std::uint32_t>, nest::NestError> fill_distributed_parts(
    const std::vector<nest::NestPart>& parts, std::vector<nest::NestBoard>& boards,
    std::vector<std::vector<OrderBlock>>& order_blocks, const OrderNestOptions& options);

// Copies (sharing geometry) of the parts whose order has this number; a part
// whose id is no index of `part_orders` belongs to no order.
std::vector<nest::NestPart> parts_of_order(const std::vector<nest::NestPart>& parts,
                                           const std::vector<PartOrder>& part_orders, std::string_view number);
// In order of first appearance, each with its first entry's placing.
std::vector<PartOrder> distinct_orders(const std::vector<PartOrder>& part_orders);
// The parts of the list's `distribute` orders, order after order.
std::vector<nest::NestPart> distribute_parts(const std::vector<PartOrder>& orders,
                                             const std::vector<nest::NestPart>& parts,
                                             const std::vector<PartOrder>& part_orders);

// `part_orders[i]` is the order of the part whose id is i. The order fills run
// a thread each under the caller's token, their progress forwarded through the
// caller's context (below its total) while it waits. An order's nest that
// throws, or a thread that cannot start, is "an order's nest panicked"; the
// first failure in order wins.
Result<OrderNestResult, nest::NestError> nest_orders(const std::vector<nest::NestPart>& parts,
                                                     const std::vector<PartOrder>& part_orders,
                                                     const OrderNestOptions& options);

}  // namespace kolvo::job
