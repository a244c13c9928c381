/*
 * Turns stored poses into the same kind of result a nest run gives. manual_boards lays the poses
 * onto boards first; then the board plan, the job's warnings and the piece shapes are made,
 * board_borders runs board by board, and the marks come last because they read the finished
 * layout. One number ties the steps together: a placement's part is the piece's index in
 * job.pieces, and the orders are looked up by it too. The first step that fails ends the run with
 * its error, so no partial layout is returned.
 */
#include "job/place_job.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/boolean_ops.h"
#include "job/board_layout_marks.h"
#include "job/board_plan.h"
#include "job/job_nest.h"
#include "job/order_block.h"
#include "job/outline_overlap.h"
#include "job/sheet_setup.h"

namespace kolvo::job {

using geometry::Polygon;
using nest::NestError;
using nest::Placement;

namespace {

// Slack in millimetres for rounding: on a board 600 wide, a border reaching 600.0000005 counts as
// on the board and is left untouched, one reaching 600.00001 is clipped.
constexpr double kPastBoard = 1e-6;

// One order's placements on one board, orders in order of first appearance.
struct OrderGroup {
  // Points into the orders vector given to order_groups, which must outlive the group and not be
  // resized meanwhile.
  const PartOrder* order = nullptr;
  std::vector<Placement> placements;
};

std::string order_name(const PartOrder& order) { return order.number.empty() ? "(no number)" : order.number; }

// Such an order gets no border of its own, but its parts are still tested against the borders of
// the others.
bool is_distribute(const PartOrder& order) { return order.placing.mode == OrderPlacing::Mode::Distribute; }

// Parts of orders A, B, A give two groups, A with two placements and B with one. A placement whose
// part has no entry in `orders` is left out of every group.
std::vector<OrderGroup> order_groups(const std::vector<Placement>& placements, const std::vector<PartOrder>& orders) {
  std::vector<OrderGroup> groups;
  for (const Placement& p : placements) {
    if (p.part < 0 || static_cast<std::size_t>(p.part) >= orders.size()) continue;
    const PartOrder& order = orders[static_cast<std::size_t>(p.part)];
    auto group = std::find_if(groups.begin(), groups.end(), [&](const OrderGroup& g) { return same_order(*g.order, order); });
    if (group == groups.end()) {
      groups.push_back({&order, {}});
      // The push may have moved the vector's storage, so the iterator is taken again before it is
      // used.
      group = std::prev(groups.end());
    }
    group->placements.push_back(p);
  }
  return groups;
}

// The border clipped to the board when it reaches past it by more than the
// slack: the largest outer piece of the part inside the board, the later on a tie.
Result<Polygon, NestError> border_on_board(Polygon outline, double width, double length) {
  // All reads of the bounds come before the outline is moved from below; keep that order, as the
  // reference may point into it.
  const geometry::Rect& b = outline.bounds();
  const bool past = b.min_x < -kPastBoard || b.min_y < -kPastBoard || b.max_x > width + kPastBoard ||
                    b.max_y > length + kPastBoard;
  if (!past) return outline;
  auto board = geometry::Polygon::rect(0, 0, width, length);
  if (!board) return fail(nest::error_from_display(board.error()));
  std::vector<Polygon> subject;
  subject.push_back(std::move(outline));
  std::vector<Polygon> clip;
  clip.push_back(std::move(*board));
  auto inside = geometry::polygon_clip(subject, clip, geometry::ClipOp::Intersection, geometry::FillRule::NonZero);
  if (!inside) return fail(nest::error_from_display(inside.error()));
  // Clipping can cut a border into several pieces, while a block holds a single outline, so one
  // has to be chosen.
  return largest_outline_piece(outer_pieces(inside->polygons()));
}

// The borders of one board and the warnings of borders that cross or hold
// another order's parts; no borders for a board of fewer than two orders.
struct BoardBorders {
  std::vector<OrderBlock> blocks;
  std::vector<std::string> warnings;
};

Result<BoardBorders, NestError> board_borders(std::size_t panel, const nest::NestBoard& board,
                                              const std::vector<PartOrder>& orders,
                                              const std::vector<nest::NestPart>& shapes,
                                              const OrderNestOptions& options, double width, double length) {
  const std::vector<OrderGroup> groups = order_groups(board.placements, orders);
  BoardBorders out;
  // Distributed orders count here: one bordered order sharing a board with one distributed order
  // still gets its border.
  if (groups.size() < 2) return out;

  // bordered[i] is the group of out.blocks[i]. Distributed groups are skipped, so an index into
  // `groups` would not match; the two lists must be pushed to together.
  std::vector<const OrderGroup*> bordered;
  for (const OrderGroup& g : groups) {
    if (is_distribute(*g.order)) continue;
    KOLVO_TRY(OrderBlock block, build_order_block(*g.order, g.placements, board.placements, shapes,
                                                  {options.board_width, options.board_length}, options.spacing,
                                                  options.margin, options.border_offset));
    // Clipped before the overlap tests below, so those judge the border as it lies on the board.
    KOLVO_TRY(block.outline, border_on_board(std::move(block.outline), width, length));
    out.blocks.push_back(std::move(block));
    bordered.push_back(&g);
  }

  const std::string prefix = "panel " + std::to_string(panel) + ": ";
  for (std::size_t i = 0; i < out.blocks.size(); ++i) {
    const OrderBlock& o = out.blocks[i];
    const PartOrder& o_order = *bordered[i]->order;
    // Starting at i + 1 takes each pair once: three blocks give (0,1), (0,2) and (1,2).
    for (std::size_t j = i + 1; j < out.blocks.size(); ++j) {
      const OrderBlock& s = out.blocks[j];
      const PartOrder& s_order = *bordered[j]->order;
      KOLVO_TRY(bool mixed, outlines_overlap(o.outline, s.outline));
      // Each further test runs only while nothing was found, parts against border in both
      // directions, so a pair yields at most one warning.
      if (!mixed) {
        KOLVO_TRY(mixed, order_parts_overlap_border(o.outline, s_order, board.placements, shapes, orders));
      }
      if (!mixed) {
        KOLVO_TRY(mixed, order_parts_overlap_border(s.outline, o_order, board.placements, shapes, orders));
      }
      if (mixed)
        out.warnings.push_back(prefix + "the parts of orders " + order_name(o_order) + " and " + order_name(s_order) +
                               " are mixed, so their borders cross; move them apart");
    }
    // A distributed order has no outline to compare, so only its parts are held against this
    // border.
    for (const OrderGroup& g : groups) {
      if (!is_distribute(*g.order)) continue;
      KOLVO_TRY(bool inside, order_parts_overlap_border(o.outline, *g.order, board.placements, shapes, orders));
      if (inside)
        out.warnings.push_back(prefix + "parts of order " + order_name(*g.order) + " lie inside order " +
                               order_name(o_order) + "'s border; move them out of it");
    }
  }
  return out;
}

// The boards of the poses: each known pose within the board cap appended to
// its board in pose order.
Result<std::vector<nest::NestBoard>, NestError> manual_boards(const BuiltJob& job,
                                                              std::span<const ManualPlacement> placements,
                                                              const SheetSetup& setup) {
  const nest::BoardSize size{setup.width, setup.length};
  if (job.pieces.empty()) return std::vector<nest::NestBoard>{nest::NestBoard{{}, size}};

  std::map<std::string_view, std::size_t> index;
  // The keys view the labels inside job.pieces rather than copying them. Assigning over an earlier
  // entry is what makes the last of several equal labels win.
  for (std::size_t i = 0; i < job.pieces.size(); ++i) index.insert_or_assign(job.pieces[i].label, i);
  struct Known {
    const ManualPlacement* pose;
    std::size_t piece;
  };
  std::vector<Known> known;
  // Starts at one so that a layout with no usable pose still has a board. Poses on boards 0 and 3
  // give four boards, with 1 and 2 empty.
  std::uint32_t count = 1;
  for (const ManualPlacement& pose : placements) {
    const auto found = index.find(pose.piece);
    // The range check comes before the + 1 below, so no pose can raise the count above
    // MAX_JOB_BOARDS or wrap it. A skipped pose does not raise it at all.
    if (found == index.end() || !pose_board_in_range(pose)) continue;
    known.push_back({&pose, found->second});
    count = std::max(count, pose.board + 1);
  }
  std::vector<nest::NestBoard> boards(count, nest::NestBoard{{}, size});
  // A second pass, because the boards can be made only once the highest one named is known. Two
  // poses of one piece give two placements.
  for (const Known& k : known) {
    // A placement stores its part as a 32-bit signed number, so a larger index is refused instead
    // of being cut short.
    if (k.piece > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      return fail(NestError::input("number too large to fit in target type"));
    boards[k.pose->board].placements.push_back(
        {k.pose->x, k.pose->y, static_cast<std::int32_t>(k.piece), pose_turns(k.pose->rotation)});
  }
  return boards;
}

}  // namespace

Result<JobNest, NestError> place_job(const BuiltJob& job, std::span<const ManualPlacement> placements) {
  const std::vector<PartOrder> orders = piece_labels(job.pieces, job.items);
  SheetSetup setup = sheet_setup(job.settings, orders);
  // Set before plan_board, which is handed this setup.
  setup.counter_bound = job.design_pieces;
  OrderNestResult layout;
  KOLVO_TRY(layout.boards, manual_boards(job, placements, setup));

  auto plan = plan_board(job.settings, setup, job.pieces);
  if (!plan) return fail(nest::error_from_display(plan.error()));
  auto warnings = job_warnings(plan->pin_row_warnings, job.settings, job.items);
  if (!warnings) return fail(nest::error_from_display(warnings.error()));
  KOLVO_TRY(std::vector<nest::NestPart> shapes, to_nest_parts(job.pieces));

  const OrderNestOptions options = order_nest_options(*plan);
  layout.order_blocks.reserve(layout.boards.size());
  for (std::size_t k = 0; k < layout.boards.size(); ++k) {
    // Poses count boards from 0 and warnings count panels from 1, so board 0 is reported as "panel
    // 1".
    KOLVO_TRY(BoardBorders borders,
              board_borders(k + 1, layout.boards[k], orders, shapes, options, setup.width, setup.length));
    // Pushed even when empty, so that order_blocks[k] stays the list for boards[k].
    layout.order_blocks.push_back(std::move(borders.blocks));
    for (std::string& w : borders.warnings) warnings->push_back(std::move(w));
  }

  const std::vector<std::string> labels = board_labels(layout.boards, orders, setup.default_label);
  // Needs the order blocks in the layout, so it must follow the loop above.
  KOLVO_TRY(BoardLayoutMarks marks, board_layout_marks(*plan, layout, setup.furniture, job.pieces, orders, labels));
  // Appending fixes the order the user sees: the job's own warnings, borders board by board, then
  // border, unmarked piece and label warnings.
  for (std::string& w : order_border_warnings(layout.order_blocks)) warnings->push_back(std::move(w));
  for (std::string& w : unmarked_piece_warnings(marks.unmarked_pieces)) warnings->push_back(std::move(w));
  for (std::string& w : marks.label_warnings) warnings->push_back(std::move(w));

  // The span only borrows the caller's poses, so the key takes its own vector.
  NoNestRunKey key{std::vector<ManualPlacement>(placements.begin(), placements.end())};
  return assemble_job_nest(job.pieces, std::move(layout), *plan, setup.default_label, std::move(marks.board_marks),
                           std::move(*warnings), std::move(key));
}

}  // namespace kolvo::job
