/*
 * Lays out parts of several orders so that each kept-together order stays in one piece where it
 * can. nest_orders fills each such order alone, wraps every resulting board in a block, nests the
 * blocks as if they were parts, and translates their positions back into part placements. Parts of
 * distribute orders then go into the room left around the blocks, and after that on boards of
 * their own. Part ids index both the parts and the part orders throughout, and the list of order
 * blocks keeps one entry per board, so the two lists must grow together.
 */
#include "job/order_nest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "job/order_block.h"
#include "job/order_fill.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"
#include "nest/progress.h"
#include "part/polygon_moves.h"
#include "part/polygon_parts.h"

namespace kolvo::job {

using geometry::Polygon;
using nest::NestBoard;
using nest::NestError;
using nest::NestPart;
using nest::NestResult;
using nest::Placement;

namespace {

constexpr const char* kOrderPanicked = "an order's nest panicked";
constexpr const char* kTooMany = "number too large to fit in target type";

bool valid_index(std::int32_t id, std::size_t size) { return id >= 0 && static_cast<std::size_t>(id) < size; }

nest::NestOptions plain_options(const OrderNestOptions& options) {
  return nest_options_of(options, options.board_width, options.board_length);
}

nest::BoardSize board_size(const OrderNestOptions& options) { return {options.board_width, options.board_length}; }

// Turns about the origin first and shifts afterwards; the other way round the shift would be
// turned as well. The mask reduces the turns modulo 4, for negative counts too: 5 becomes 1 and -1
// becomes 3.
Result<Polygon, NestError> moved(const Polygon& polygon, std::int32_t turns, double dx, double dy) {
  auto turned = nest::nest_result(part::turned_quarters(polygon, static_cast<unsigned>(turns & 3)));
  if (!turned) return fail(turned.error());
  return nest::nest_result(part::translated_polygon(*turned, dx, dy));
}

}  // namespace

nest::NestOptions block_nest_options(const OrderNestOptions& options) {
  nest::NestOptions o;
  const double b = options.border_offset;
  // Widened by the border offset on all four sides: with an offset of 3 a 100 by 50 area at (20,
  // 30) becomes 106 by 56 at (17, 27).
  for (const nest::KeepOut& k : options.keep_outs) o.keep_outs.push_back({k.x - b, k.y - b, k.width + 2 * b, k.length + 2 * b});
  o.board_width = options.board_width;
  o.board_length = options.board_length;
  o.spacing = options.order_spacing;
  // fmax keeps the margin when half the spacing is NaN.
  o.margin = std::fmax(options.margin, options.spacing / 2) - b;
  o.in_hole_clearance = options.order_spacing;
  o.spacing_b = options.order_spacing;
  return o;
}

namespace {

// Gathers the order fills' progress for the caller to forward: each fill's
// reports add what it did since its last report.
struct GatheredProgress {
  std::atomic<std::uint64_t> done{0};
};

using Outcome = Result<NestResult, NestError>;

// The parts keep their ids from the whole job, so placements from the order's own fill can be
// looked up in the full lists later.
struct WorkItem {
  PartOrder order;
  std::vector<NestPart> parts;
};

Outcome run_order_fill(const WorkItem& item, const OrderNestOptions& options,
                       const std::optional<CancelToken>& token, const nest::NestProgressContext& caller,
                       GatheredProgress& gathered) {
  try {
    return run_with_token(token, [&]() -> Outcome {
      if (!caller.report_function) return order_fill(item.order.placing, item.parts, options);
      // Reports carry running totals, so the difference is added: 3, 7 and 12 add 3, 4 and 5.
      // Declared before the progress scope that refers to it, and so destroyed after it.
      std::uint64_t last = 0;
      nest::ScopedNestProgress progress(
          [&gathered, &last](std::uint64_t value, std::uint64_t) {
            gathered.done.fetch_add(value - last);
            last = value;
          },
          caller.total);
      return order_fill(item.order.placing, item.parts, options);
    });
  } catch (...) {
    // An exception becomes this order's outcome and does not disturb the other fills.
    return fail(NestError::from_message(kOrderPanicked));
  }
}

// Runs the order fills through the one worker loop, at most
// nest_processor_count() at once within the process-wide budget, from a side
// task so that this thread stays free to forward their gathered progress
// through the caller's context. A cancel the forwarding notices is returned
// once every thread has ended.
Result<std::vector<Outcome>, NestError> fill_orders(const std::vector<WorkItem>& items,
                                                    const OrderNestOptions& options) {
  // Read here because the fills run on other threads and are handed the caller's context
  // explicitly.
  const nest::NestProgressContext caller = nest::progress_context();
  GatheredProgress gathered;
  // A fill that never ran stays "panicked".
  const std::vector<Outcome> unfilled(items.size(), fail(NestError::from_message(kOrderPanicked)));
  SideTask<std::vector<Outcome>> fills(
      [&, memory = nest::installed_placement_memory()] {
        std::vector<Outcome> outcomes = unfilled;
        // The task's own token, which the caller's cancel reaches.
        const std::optional<CancelToken> token = current_cancel_token();
        // The worker loop hands out elements, not positions, so the elements are the positions.
        // Outcomes thus stay in item order whichever fill ends first.
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Each fill writes its own outcome.
        (void)parallel_map(std::span<std::size_t>(order), nest::nest_processor_count(), [&](std::size_t& i) {
          const nest::ScopedPlacementMemory same_memory(memory);
          outcomes[i] = run_order_fill(items[i], options, token, caller, gathered);
          return true;
        });
        return outcomes;
      },
      unfilled, SideWorker::own);
  bool cancelled = false;
  // Forwarded progress stops one short of the total, since nesting the blocks still follows: of
  // 100 at most 99 is reported. A total of zero is handled apart because the unsigned subtraction
  // would wrap.
  const std::uint64_t below_total = caller.total == 0 ? 0 : caller.total - 1;
  std::vector<Outcome> outcomes = fills.result(std::chrono::milliseconds(20), [&] {
    // Once a cancel has been noticed the calls do nothing more, but the wait goes on until the
    // fills have ended, as they use this function's locals.
    if (!caller.report_function || cancelled) return;
    const std::uint64_t value = std::min(caller.done + gathered.done.load(), below_total);
    // A cancel noticed here stops the forwarding; the fills notice it
    // through their own tokens.
    if (!nest::report_nest_progress(value)) cancelled = true;
  });
  // Adds the full count, not the capped one, so that later steps carry on from the work really
  // done.
  if (caller.report_function) nest::add_progress_done(gathered.done.load());
  if (cancelled) return fail(NestError::cancelled());
  return outcomes;
}

// A fixed order is nested in its own rectangle but cut from the sheet, so a 600 by 400 layout on a
// 1000 by 2000 sheet is given the sheet's size.
void give_board_size(std::vector<NestBoard>& boards, const OrderNestOptions& options) {
  for (NestBoard& b : boards) b.size = board_size(options);
}

OrderNestResult without_blocks(NestResult result) {
  OrderNestResult out;
  // Sized before the boards are moved out, while their count is still there to read; each board
  // gets an empty list.
  out.order_blocks.resize(result.boards.size());
  out.boards = std::move(result.boards);
  out.unplaced = std::move(result.unplaced);
  return out;
}

}  // namespace

// Blocks are nested under their item index as part id, which is how a placement finds its item
// again. `unplaced` holds what the orders' own fills left out; blocks add nothing to it, since a
// block without a place gets its own board.
Result<OrderNestResult, NestError> nest_order_blocks(const std::vector<OrderBlockItem>& items,
                                                     const std::vector<NestPart>& parts,
                                                     const OrderNestOptions& options,
                                                     std::vector<std::uint32_t> unplaced) {
  std::vector<NestPart> blocks;
  blocks.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return fail(NestError::input(kTooMany));
    // The outline is cloned because the item's own is needed again below, to be turned and moved
    // to its place.
    blocks.push_back(nest::nest_part_from_polygon(static_cast<std::int32_t>(i), items[i].block.outline.clone(),
                                                  items[i].may_quarter_turn));
  }
  auto nested = nest::nest_parts_on_boards(blocks, block_nest_options(options));
  if (!nested) return fail(nested.error());

  OrderNestResult out;
  for (const NestBoard& board : nested->boards) {
    NestBoard placed_board;
    placed_board.size = board_size(options);
    std::vector<OrderBlock> board_blocks;
    for (const Placement& p : board.placements) {
      if (!valid_index(p.part, items.size())) return fail(NestError::input("no load " + std::to_string(p.part)));
      const OrderBlockItem& item = items[static_cast<std::size_t>(p.part)];
      auto turned = nest::nest_result(part::turned_quarters(item.block.outline, static_cast<unsigned>(p.turns & 3)));
      if (!turned) return fail(turned.error());
      // The shift brings the turned outline's lower corner to the placement. Bounds of 0 to 100 by
      // 0 to 40, turned once, become -40 to 0 by 0 to 100; placed at (10, 20) the shift is (50,
      // 20). Parts and label must take this same turn and shift to keep their places inside the
      // border.
      const double dx = p.x - turned->bounds().min_x, dy = p.y - turned->bounds().min_y;
      for (const Placement& q : item.placements) {
        if (!valid_index(q.part, parts.size())) return fail(NestError::input("no shape " + std::to_string(q.part)));
        // The part is first put where the order's own nest had it, then carried along with the
        // block.
        auto own = placed_outline(*parts[static_cast<std::size_t>(q.part)].outline, q);
        if (!own) return fail(own.error());
        auto there = moved(*own, p.turns, dx, dy);
        if (!there) return fail(there.error());
        // The corner is read from the moved outline because a turn makes another corner the
        // lowest. With the shift (50, 20) above, a part at 5 to 25 by 5 to 15 ends at 35 to 45 by
        // 25 to 45, so its corner is (35, 25). Turns add modulo 4: 3 and 2 give 1.
        placed_board.placements.push_back(
            {there->bounds().min_x, there->bounds().min_y, q.part, (q.turns + p.turns) & 3});
      }
      std::vector<geometry::Path> label;
      label.reserve(item.block.label.size());
      for (const geometry::Path& path : item.block.label)
        label.push_back(part::translated_path(turned_path(path, p.turns), dx, dy));
      auto outline = nest::nest_result(part::translated_polygon(*turned, dx, dy));
      if (!outline) return fail(outline.error());
      board_blocks.push_back({item.block.placing, item.block.number, std::move(*outline), std::move(label)});
    }
    out.boards.push_back(std::move(placed_board));
    out.order_blocks.push_back(std::move(board_blocks));
  }
  // Blocks that fit no board: a board each, as the order's own nest left it.
  for (std::uint32_t id : nested->unplaced) {
    NestBoard own;
    own.size = board_size(options);
    std::vector<OrderBlock> own_blocks;
    if (id < items.size()) {
      // Placements and block are copied unmoved, so they still share the coordinates of the
      // order's own nest.
      own.placements = items[id].placements;
      own_blocks.push_back(items[id].block);
    }
    out.boards.push_back(std::move(own));
    out.order_blocks.push_back(std::move(own_blocks));
  }
  out.unplaced = std::move(unplaced);
  return out;
}

// Parts already on a board must lie within its listed blocks, because the blocks are all that this
// function adds to keep new parts off them. Boards and block lists are changed in place; the
// returned ids are the parts that found no room even on fresh boards.
Result<std::vector<std::uint32_t>, NestError> fill_distributed_parts(const std::vector<NestPart>& parts,
                                                                    std::vector<NestBoard>& boards,
                                                                    std::vector<std::vector<OrderBlock>>& order_blocks,
                                                                    const OrderNestOptions& options) {
  std::vector<NestPart> remaining = parts;
  for (std::size_t u = 0; u < boards.size() && u < order_blocks.size(); ++u) {
    if (remaining.empty()) return std::vector<std::uint32_t>{};
    // Made anew for each board, so that one board's blocks do not bar room on the next.
    nest::NestOptions o = plain_options(options);
    for (const OrderBlock& block : order_blocks[u]) {
      const geometry::Rect& b = block.outline.bounds();
      // The whole bounding box is barred, so a notch in a block's border stays empty. A block from
      // (10, 20) to (50, 120) bars 40 by 100 at (10, 20).
      o.keep_outs.push_back({b.min_x, b.min_y, b.max_x - b.min_x, b.max_y - b.min_y});
    }
    auto nested = nest::nest_parts_on_boards(remaining, o);
    if (!nested) return fail(nested.error());
    if (nested->boards.empty()) continue;
    // Just the first board of this nest stands for the real one. Parts it put on further boards,
    // or left out, stay in `remaining` and are tried again on the next board.
    const std::vector<Placement>& placed = nested->boards.front().placements;
    std::set<std::int32_t> taken;
    for (const Placement& p : placed) taken.insert(p.part);
    std::erase_if(remaining, [&](const NestPart& part) { return taken.contains(part.id); });
    boards[u].placements.insert(boards[u].placements.end(), placed.begin(), placed.end());
  }
  if (remaining.empty()) return std::vector<std::uint32_t>{};
  auto rest = nest::nest_parts_on_boards(remaining, plain_options(options));
  if (!rest) return fail(rest.error());
  for (NestBoard& board : rest->boards) {
    // A fresh board brings an empty block list with it, so that the lists stay in step.
    boards.push_back(std::move(board));
    order_blocks.emplace_back();
  }
  return std::move(rest->unplaced);
}

// Keeps the order of `parts`. A part whose id has no entry in `part_orders` belongs to no order
// and is left out.
std::vector<NestPart> parts_of_order(const std::vector<NestPart>& parts, const std::vector<PartOrder>& part_orders,
                                     std::string_view number) {
  std::vector<NestPart> out;
  for (const NestPart& p : parts)
    if (valid_index(p.id, part_orders.size()) && part_orders[static_cast<std::size_t>(p.id)].number == number)
      out.push_back(p);
  return out;
}

std::vector<PartOrder> distinct_orders(const std::vector<PartOrder>& part_orders) {
  std::vector<PartOrder> out;
  // The views point into `part_orders`, which does not change here; views into `out` could dangle
  // when it grows. Numbers 12, 7, 12 give 12 and 7, and the first entry's placing counts for the
  // whole order.
  std::set<std::string_view> seen;
  for (const PartOrder& o : part_orders)
    if (seen.insert(o.number).second) out.push_back(o);
  return out;
}

std::vector<NestPart> distribute_parts(const std::vector<PartOrder>& orders, const std::vector<NestPart>& parts,
                                       const std::vector<PartOrder>& part_orders) {
  std::vector<NestPart> out;
  // Groups the parts by order: parts of orders A, B, A come out as A, A, B.
  for (const PartOrder& o : orders) {
    if (o.placing.mode != OrderPlacing::Mode::Distribute) continue;
    std::vector<NestPart> these = parts_of_order(parts, part_orders, o.number);
    out.insert(out.end(), these.begin(), these.end());
  }
  return out;
}

Result<OrderNestResult, NestError> nest_orders(const std::vector<NestPart>& parts,
                                               const std::vector<PartOrder>& part_orders,
                                               const OrderNestOptions& options) {
  const std::vector<PartOrder> orders = distinct_orders(part_orders);
  const bool any_kept_together = std::any_of(orders.begin(), orders.end(), [](const PartOrder& o) {
    return o.placing.mode != OrderPlacing::Mode::Distribute;
  });

  if (orders.size() == 1 && orders.front().placing.mode == OrderPlacing::Mode::Fixed) {
    auto nested = nest_on_fixed_board(parts, orders.front().placing.width, orders.front().placing.length, options);
    if (!nested) return fail(nested.error());
    give_board_size(nested->boards, options);
    return without_blocks(std::move(*nested));
  }
  // With one order, or with distribute orders alone, there is nothing to hold apart, so the parts
  // share a plain nest on the whole sheet. A lone auto order comes this way too and is not
  // trimmed.
  if (orders.size() < 2 || !any_kept_together) {
    auto nested = nest::nest_parts_on_boards(parts, plain_options(options));
    if (!nested) return fail(nested.error());
    return without_blocks(std::move(*nested));
  }

  std::vector<WorkItem> items;
  for (const PartOrder& o : orders)
    if (o.placing.mode != OrderPlacing::Mode::Distribute) items.push_back({o, parts_of_order(parts, part_orders, o.number)});
  auto outcomes = fill_orders(items, options);
  if (!outcomes) return fail(outcomes.error());

  std::vector<std::uint32_t> unplaced;
  std::vector<OrderBlockItem> block_items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Outcome& outcome = (*outcomes)[i];
    // Outcomes are checked in item order, so with several failures the earliest order's error is
    // returned.
    if (!outcome) return fail(outcome.error());
    unplaced.insert(unplaced.end(), outcome->unplaced.begin(), outcome->unplaced.end());
    // An order whose fill took several boards yields one block for each of them.
    for (NestBoard& board : outcome->boards) {
      // A block turns as a whole, so a single part that may not take a quarter turn holds the
      // entire block.
      const bool turnable = std::all_of(board.placements.begin(), board.placements.end(), [&](const Placement& p) {
        return valid_index(p.part, parts.size()) && parts[static_cast<std::size_t>(p.part)].may_quarter_turn;
      });
      // The placements serve as parts and as obstacles for the label. They are read here and moved
      // away just below, so the block has to be built first.
      auto block = build_order_block(items[i].order, board.placements, board.placements, parts, board_size(options), options.spacing,
                                     options.margin, options.border_offset);
      if (!block) return fail(block.error());
      block_items.push_back({std::move(*block), std::move(board.placements), turnable});
    }
  }

  auto laid = nest_order_blocks(block_items, parts, options, std::move(unplaced));
  if (!laid) return fail(laid.error());
  // Comes after the blocks are laid, since their final outlines decide what room is left.
  auto left = fill_distributed_parts(distribute_parts(orders, parts, part_orders), laid->boards, laid->order_blocks,
                                     options);
  if (!left) return fail(left.error());
  laid->unplaced.insert(laid->unplaced.end(), left->begin(), left->end());

  // Borders only where orders mix.
  for (std::size_t i = 0; i < laid->boards.size() && i < laid->order_blocks.size(); ++i) {
    std::set<std::string_view> numbers;
    for (const Placement& p : laid->boards[i].placements)
      if (valid_index(p.part, part_orders.size())) numbers.insert(part_orders[static_cast<std::size_t>(p.part)].number);
    // Counted after the distributed parts are in: a block of order A beside loose parts of B keeps
    // its border and label, while two blocks of A alone on a board lose theirs. The list is
    // emptied, not removed, so it still lines up with its board.
    if (numbers.size() < 2) laid->order_blocks[i].clear();
  }
  return std::move(*laid);
}

}  // namespace kolvo::job
