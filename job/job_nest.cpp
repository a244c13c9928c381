#include "job/job_nest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "base/float_text.h"
#include "base/parallel_map.h"
#include "job/board_layout_marks.h"
#include "job/half_turn.h"
#include "job/job_nest_moved.h"
#include "job/order_nest.h"
#include "nest/nest_engine.h"
#include "part/polygon_parts.h"
#include "part/tab_edges.h"

namespace kolvo::job {

using nest::NestError;
using nest::NestPart;

namespace {

constexpr std::string_view kStage = "nest";
// The processors from which a nest from scratch that a re-nest may end in
// starts beside it: with fewer, both would share the same two and the
// re-nest would lose more than the nest gains.
constexpr unsigned kProcessorsForNestAhead = 4;
// How often the progress of such a nest, once taken, is passed on while it runs.
constexpr std::chrono::milliseconds kHeldProgressEvery{20};

bool same_polygon(const geometry::Polygon& a, const geometry::Polygon& b) {
  return &a == &b || part::bit_equal(a, b);
}

bool same_holes(const std::shared_ptr<const std::vector<geometry::Polygon>>& a,
                const std::shared_ptr<const std::vector<geometry::Polygon>>& b) {
  if (a == b) return true;
  static const std::vector<geometry::Polygon> kNone;
  const std::vector<geometry::Polygon>& x = a ? *a : kNone;
  const std::vector<geometry::Polygon>& y = b ? *b : kNone;
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!same_polygon(x[i], y[i])) return false;
  return true;
}

NestKey make_key(std::vector<NestPart> parts, const std::vector<PartOrder>& part_orders, const SheetLayout& sheet) {
  NestKey key;
  key.parts = std::move(parts);
  key.part_orders = part_orders;
  key.keep_outs = sheet.keep_outs;
  key.width = sheet.width;
  key.length = sheet.length;
  key.keep_stock = sheet.keep_stock;
  key.cut_plus_edge = sheet.cut_plus_edge;
  key.cut_width = sheet.cut_width;
  key.part_gap = sheet.part_gap;
  key.array_gap = sheet.array_gap;
  key.has_pin_row = sheet.pin_row.has_value();
  return key;
}

bool key_holds(const NestKey& now, const JobNest* previous) {
  if (previous == nullptr) return false;
  const NestKey* before = std::get_if<NestKey>(&previous->key);
  if (before == nullptr) return false;
  return now.width == before->width && now.length == before->length && now.keep_stock == before->keep_stock &&
         now.cut_plus_edge == before->cut_plus_edge && now.cut_width == before->cut_width &&
         now.part_gap == before->part_gap && now.array_gap == before->array_gap &&
         now.has_pin_row == before->has_pin_row && same_nest_parts(now.parts, before->parts) &&
         same_part_orders(now.part_orders, before->part_orders) && same_keep_outs(now.keep_outs, before->keep_outs);
}

// The order nest, and for boards with a pin row the half-turned one beside it,
// the better kept.
Result<OrderNestResult, NestError> nest_layout(const std::vector<NestPart>& parts,
                                               const std::vector<PartOrder>& part_orders, const SheetLayout& sheet) {
  const OrderNestOptions options = order_nest_options(sheet);
  auto first = nest_orders(parts, part_orders, options);
  if (!first) return nest::fail(first.error());
  if (!sheet.pin_row) return first;
  auto second = half_turned_layout(parts, part_orders, options);
  if (!second) return nest::fail(second.error());
  return choose_layout(std::move(*first), std::move(*second), parts, options.keep_outs, options.board_width,
                       options.board_length);
}

// The nest under the run's own progress context, which is put back however
// the nest ends.
Result<OrderNestResult, NestError> nest_with_progress(const JobNestInput& input, const std::vector<NestPart>& parts,
                                                      const SheetLayout& sheet, nest::ProgressFunction report) {
  const std::uint64_t total = parts.size() * (sheet.pin_row ? 2u : 1u);
  nest::ScopedNestProgress progress(std::move(report), total);
  auto layout = nest_layout(parts, input.part_orders, sheet);
  if (!layout) return nest::fail(layout.error());
  auto reported = nest::report_nest_progress(total);
  if (!reported) return nest::fail(reported.error());
  return layout;
}

// The progress of a nest on another thread, held until the caller takes the
// nest and then passed on from the caller's thread in the order it came, so
// that a nest dropped unseen shows nothing.
class HeldProgress {
 public:
  nest::ProgressFunction function() {
    return [this](std::uint64_t done, std::uint64_t total) {
      const std::lock_guard lock(mutex_);
      held_.emplace_back(done, total);
    };
  }
  void pass_on(ProgressSink* sink) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    {
      const std::lock_guard lock(mutex_);
      reports.swap(held_);
    }
    if (sink != nullptr)
      for (const auto& [done, total] : reports) sink->report(kStage, done, total);
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> held_;  // guarded by mutex_
};

bool is_fixed(const PartOrder& order) { return order.placing.mode == OrderPlacing::Mode::Fixed; }

}  // namespace

OrderNestOptions order_nest_options(const SheetLayout& sheet) {
  const double room = sheet.keep_stock - 2 * sheet.cut_width;
  const double u = room > 0 ? room : 0.0;  // a NaN difference counts as none
  OrderNestOptions options;
  options.keep_outs = sheet.keep_outs;
  options.board_width = sheet.width;
  options.board_length = sheet.length;
  options.spacing = sheet.keep_stock;
  options.margin = sheet.cut_plus_edge;
  options.border_offset = sheet.cut_width + u * 0.25;
  options.order_spacing = u * 0.5;
  options.in_hole_clearance = sheet.part_gap;
  options.spacing_b = sheet.array_gap;
  return options;
}

Result<std::vector<NestPart>, NestError> to_nest_parts(std::span<const part::JobPart> parts) {
  if (parts.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) + 1)
    return nest::fail(NestError::input("number too large to fit in target type"));
  std::vector<NestPart> out;
  out.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::shared_ptr<const part::PartGeometry>& geometry = parts[i].geometry;
    if (geometry == nullptr) return nest::fail(NestError::input("no part " + std::to_string(i)));
    NestPart p;
    p.id = static_cast<std::int32_t>(i);
    // The piece's geometry never changes once made, so the nest part shares
    // its outline and holes (copies of one part share them too).
    p.outline = std::shared_ptr<const geometry::Polygon>(geometry, &geometry->outline);
    p.holes = std::shared_ptr<const std::vector<geometry::Polygon>>(geometry, &geometry->holes);
    p.may_quarter_turn = geometry->may_quarter_turn();
    out.push_back(std::move(p));
  }
  return out;
}

bool same_nest_part_shape(const NestPart& x, const NestPart& y) {
  if (x.may_quarter_turn != y.may_quarter_turn || x.spacing_b_x != y.spacing_b_x || x.spacing_b_y != y.spacing_b_y)
    return false;
  if (x.outline != y.outline && (!x.outline || !y.outline || !same_polygon(*x.outline, *y.outline))) return false;
  return same_holes(x.holes, y.holes);
}

bool same_nest_parts(const std::vector<NestPart>& a, const std::vector<NestPart>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || !same_nest_part_shape(a[i], b[i])) return false;
  return true;
}

bool same_part_orders(const std::vector<PartOrder>& a, const std::vector<PartOrder>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_order(a[i], b[i])) return false;
  return true;
}

bool same_keep_outs(const std::vector<nest::KeepOut>& a, const std::vector<nest::KeepOut>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].width == b[i].width && a[i].length == b[i].length))
      return false;
  return true;
}

std::vector<std::string> board_labels(const std::vector<nest::NestBoard>& boards,
                                      const std::vector<PartOrder>& part_orders, std::string_view label_text) {
  std::vector<std::string> labels;
  labels.reserve(boards.size());
  for (const nest::NestBoard& board : boards) {
    std::vector<const PartOrder*> orders;
    for (const nest::Placement& p : board.placements) {
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= part_orders.size()) continue;
      const PartOrder& order = part_orders[static_cast<std::size_t>(p.part)];
      const bool seen = std::any_of(orders.begin(), orders.end(), [&](const PartOrder* o) {
        return same_order(*o, order);
      });
      if (!seen) orders.push_back(&order);
    }
    if (orders.size() >= 2)
      labels.emplace_back();
    else if (!label_text.empty())
      labels.emplace_back(label_text);
    else
      labels.push_back(orders.empty() ? std::string() : orders.front()->number);
  }
  return labels;
}

nest::ProgressFunction nest_stage_reporter(std::shared_ptr<ProgressSink> sink) {
  return [sink = std::move(sink)](std::uint64_t done, std::uint64_t total) {
    if (sink) sink->report(kStage, done, total);
  };
}

std::vector<std::string> area_warnings(const std::vector<std::uint32_t>& unplaced,
                                       const std::vector<PartOrder>& part_orders) {
  struct Group {
    const PartOrder* order;
    std::uint64_t count;
  };
  std::vector<Group> groups;
  for (std::uint32_t entry : unplaced) {
    if (static_cast<std::int32_t>(entry) < 0 || entry >= part_orders.size()) continue;
    const PartOrder& order = part_orders[entry];
    if (!is_fixed(order)) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.order->number == order.number; });
    if (group == groups.end())
      groups.push_back({&order, 1});
    else
      ++group->count;
  }
  std::vector<std::string> warnings;
  for (const Group& g : groups) {
    const std::string name = g.order->number.empty() ? "the order with no number" : "order " + g.order->number;
    warnings.push_back(name + "'s " + format_display(g.order->placing.width) + " × " +
                       format_display(g.order->placing.length) + " mm area does not hold all its parts; " +
                       std::to_string(g.count) + (g.count == 1 ? " part is" : " parts are") + " left off the boards");
  }
  return warnings;
}

Result<std::vector<NestPart>, NestError> sheet_nest_parts(std::span<const part::JobPart> pieces,
                                                          const SheetLayout& sheet) {
  KOLVO_TRY(std::vector<NestPart> parts, to_nest_parts(pieces));
  // Arrays of a piece share their cuts along an axis where the piece and its
  // copy beside it have facing edges, when arrays are spaced tighter than parts.
  if (sheet.keep_stock > sheet.array_gap)
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const part::PartGeometry& piece = *pieces[i].geometry;
      for (const auto axis : {part::RepeatAxis::X, part::RepeatAxis::Y}) {
        KOLVO_TRY(const bool shared,
                  nest::nest_result(part::repeat_contacts(piece, sheet.cut_width, sheet.array_gap, axis)));
        (axis == part::RepeatAxis::X ? parts[i].spacing_b_x : parts[i].spacing_b_y) = shared;
      }
    }
  return parts;
}

Result<JobNest, NestError> run_job_nest(const JobNestInput& input, const SheetLayout& sheet, const JobNest* previous,
                                        std::vector<std::string> warnings) {
  return run_job_nest_leading(input, sheet, previous,
                              [&warnings]() -> Result<std::vector<std::string>, NestError> { return std::move(warnings); });
}

Result<JobNest, NestError> run_job_nest_leading(const JobNestInput& input, const SheetLayout& sheet,
                                                const JobNest* previous, const LeadingWarnings& leading,
                                                const StoredNest* stored) {
  auto parts = sheet_nest_parts(input.parts, sheet);
  if (!parts) return nest::fail(parts.error());

  NestKey key = make_key(*parts, input.part_orders, sheet);
  const bool reuse = key_holds(key, previous);
  // Without a nest run of its own (reused, or only the changed pieces placed
  // again), the run still reports its stage as done.
  bool without_nest_run = reuse;
  bool kept_over_edits = reuse && previous->kept_over_edits;
  OrderNestResult layout;
  std::optional<OrderNestResult> restored;
  if (!reuse && stored != nullptr) {
    KOLVO_TRY(restored, restore_stored_layout(key, *stored, order_nest_options(sheet)));
  }
  if (reuse) {
    layout.boards = previous->boards;
    layout.unplaced = previous->unplaced;
    layout.order_blocks = previous->order_blocks;
  } else if (restored) {
    layout = std::move(*restored);
    without_nest_run = true;
    kept_over_edits = true;
  } else {
    // Why only on the same sheet: PlacementMemory::set_carrying.
    const NestKey* before = previous != nullptr ? std::get_if<NestKey>(&previous->key) : nullptr;
    const bool same_sheet_as_before = before != nullptr && same_sheet(key, *before);
    if (const std::shared_ptr<nest::PlacementMemory> memory = nest::installed_placement_memory())
      nest::set_placement_carrying(*memory, same_sheet_as_before);
    // Where the changed pieces shrank, their re-nest may still end in a nest
    // from scratch; with processors to spare that nest starts beside it at
    // once (progress held back) and is dropped where the re-nest's layout is
    // taken, which never depends on it. Started at the saves, it would find
    // the workers taken. Not where the board grew: no search cache carries
    // over to a new board size, so it would search cold at several times the
    // re-nest's cost, and take the processors a succeeding save runs on.
    using Nested = Result<OrderNestResult, NestError>;
    HeldProgress held;
    std::optional<SideTask<Nested>> ahead;
    if (same_sheet_as_before && nest::nest_processor_count() >= kProcessorsForNestAhead &&
        renest_may_need_fewer_boards(key, *previous))
      ahead.emplace(
          [&, memory = nest::installed_placement_memory()]() -> Nested {
            const nest::ScopedPlacementMemory same_memory(memory);
            return nest_with_progress(input, *parts, sheet, held.function());
          },
          Nested(nest::fail(NestError::from_message(std::string(kThreadPanickedText)))));
    auto moved =
        previous ? renest_moved_pieces(key, *previous, order_nest_options(sheet), ahead.has_value()) : std::nullopt;
    if (moved) {
      if (ahead) ahead->abandon();
      if (!*moved) return nest::fail(moved->error());
      layout = std::move(**moved);
      without_nest_run = true;
      kept_over_edits = true;
    } else {
      Nested nested = ahead ? ahead->result(kHeldProgressEvery, [&] { held.pass_on(input.progress.get()); })
                            : nest_with_progress(input, *parts, sheet, nest_stage_reporter(input.progress));
      if (!nested) return nest::fail(nested.error());
      layout = std::move(*nested);
    }
  }

  const std::vector<std::string> labels = board_labels(layout.boards, input.part_orders, input.label_text);
  auto marks = board_layout_marks(sheet, layout, input.sheet_furniture, input.parts, input.part_orders, labels);
  if (!marks) return nest::fail(marks.error());

  if ((without_nest_run || input.parts.empty()) && input.progress) {
    const std::uint64_t n = std::max<std::uint64_t>(input.parts.size(), 1);
    input.progress->report(kStage, n, n);
  }

  KOLVO_TRY(std::vector<std::string> warnings, leading());
  for (std::string& w : order_border_warnings(layout.order_blocks)) warnings.push_back(std::move(w));
  for (std::string& w : area_warnings(layout.unplaced, input.part_orders)) warnings.push_back(std::move(w));
  for (std::string& w : unmarked_piece_warnings(marks->unmarked_pieces)) warnings.push_back(std::move(w));
  for (std::string& w : marks->label_warnings) warnings.push_back(std::move(w));

  JobNest nested = assemble_job_nest(input.parts, std::move(layout), sheet, input.label_text,
                                     std::move(marks->board_marks), std::move(warnings), std::move(key));
  nested.kept_over_edits = kept_over_edits;
  return nested;
}

}  // namespace kolvo::job
