#include "job/job_nest_moved.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel_map.h"
#include "job/built_job.h"
#include "job/job_nest.h"
#include "job/order_nest.h"
#include "job/place_one_part.h"
#include "nest/arrays.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"
#include "nest/nest_search.h"
#include "nest/pass.h"

namespace kolvo::job {

using nest::NestBoard;
using nest::NestError;
using nest::NestPart;
using nest::PlacedShape;
using nest::Placement;

namespace {

std::atomic<bool> moved_renest_enabled{true};

// Whether both keys space the pieces alike: every number but the board's
// extents equal.
bool same_gaps(const NestKey& a, const NestKey& b) {
  return a.keep_stock == b.keep_stock && a.cut_plus_edge == b.cut_plus_edge && a.cut_width == b.cut_width &&
         a.part_gap == b.part_gap && a.array_gap == b.array_gap && a.has_pin_row == b.has_pin_row;
}

// The same, with the orders equal and the pieces as many.
bool same_spacing(const NestKey& a, const NestKey& b) {
  return same_gaps(a, b) && a.parts.size() == b.parts.size() && same_part_orders(a.part_orders, b.part_orders);
}

// Where each previous piece stands now (none for a piece the edit removed) and
// the pieces it added, when the edit only added pieces or only removed them
// (a quantity, an item): `before` is then a subsequence of `now`, or `now` of
// `before`, equal piece for piece and order for order. None where it is
// neither. Equal pieces are interchangeable, so the first match is as good as
// any.
struct PieceMatch {
  std::vector<std::optional<std::size_t>> now_of_before;
  std::vector<std::size_t> added;
};

std::optional<PieceMatch> match_added_or_removed(const NestKey& now, const NestKey& before) {
  if (now.parts.size() == before.parts.size() || now.part_orders.size() != now.parts.size() ||
      before.part_orders.size() != before.parts.size())
    return std::nullopt;
  const bool adds = now.parts.size() > before.parts.size();
  PieceMatch match;
  match.now_of_before.assign(before.parts.size(), std::nullopt);
  std::size_t i = 0, j = 0;
  while (i < now.parts.size() && j < before.parts.size()) {
    if (same_nest_part_shape(now.parts[i], before.parts[j]) && same_order(now.part_orders[i], before.part_orders[j])) {
      match.now_of_before[j++] = i++;
    } else if (adds) {
      match.added.push_back(i++);
    } else {
      ++j;
    }
  }
  if (adds) {
    if (j < before.parts.size()) return std::nullopt;
    for (; i < now.parts.size(); ++i) match.added.push_back(i);
  } else if (i < now.parts.size()) {
    return std::nullopt;
  }
  return match;
}

bool same_board(const NestKey& a, const NestKey& b) {
  return a.width == b.width && a.length == b.length && same_keep_outs(a.keep_outs, b.keep_outs);
}

// Whether the order nest gives these orders to the plain nest of every part:
// no order kept together or confined to a fixed rectangle.
bool plain_orders(const std::vector<PartOrder>& part_orders) {
  return std::all_of(part_orders.begin(), part_orders.end(), [](const PartOrder& o) {
    return o.placing.mode == OrderPlacing::Mode::Distribute;
  }) || (distinct_orders(part_orders).size() < 2 && !part_orders.empty() &&
         part_orders.front().placing.mode != OrderPlacing::Mode::Fixed);
}

// The indices of the pieces whose nest part differs between the keys.
std::vector<std::size_t> changed_pieces(const NestKey& now, const NestKey& before) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < now.parts.size(); ++i)
    if (!same_nest_parts({now.parts[i]}, {before.parts[i]})) changed.push_back(i);
  return changed;
}

// A board of the previous layout as the search sees it: the keep-outs and
// the placed shapes of the pieces that stay, with their placements, and the
// board's area less the pieces' own (a piece needs at least its own area of
// it, so a larger one is not searched for there).
struct KeptBoard {
  std::vector<PlacedShape> shapes;
  std::vector<Placement> placements;
  double free_area = 0;
};

// The piece's area: its outline's less its holes'.
double piece_area(const NestPart& part) {
  double area = std::fabs(part.outline->signed_area());
  if (part.holes)
    for (const geometry::Polygon& hole : *part.holes) area -= std::fabs(hole.signed_area());
  return area;
}

KeptBoard empty_board(const OrderNestOptions& options) {
  return {nest::keep_out_shapes(options.keep_outs), {}, options.board_width * options.board_length};
}

// Whether the placed shape lies within the board's edge clearance (the
// search's own slack) and clear of every keep-out by the spacing, judged by
// bounding boxes: a piece this keeps where it was is never one the search
// could not have put there.
bool clear_of_board_edges_and_keep_outs(const PlacedShape& shape, const nest::SearchSettings& settings,
                                        const std::vector<nest::KeepOut>& keep_outs) {
  const nest::Bounds box = nest::ring_bounds(shape.footprint);
  const double e = settings.edge_clearance;
  if (!(box.min_x >= e - 1e-6 && box.min_y >= e - 1e-6 && box.max_x <= settings.area_width - e + 1e-6 &&
        box.max_y <= settings.area_length - e + 1e-6))
    return false;
  const double s = std::isnan(settings.spacing) ? 0.0 : settings.spacing;
  return std::none_of(keep_outs.begin(), keep_outs.end(), [&](const nest::KeepOut& k) {
    return box.min_x < k.x + k.width + s && k.x - s < box.max_x && box.min_y < k.y + k.length + s &&
           k.y - s < box.max_y;
  });
}

// The previous layout's boards with the pieces that stay: every piece that
// stands in the list now (`now_of_before`, none for a changed or removed one),
// numbered as it is now, on a changed board only where it still stands clear
// of the edges and keep-outs (else it joins `displaced`, with its board and
// old place). Turning and flattening the rings again takes milliseconds for a
// full layout, so the boards are made on up to `workers` threads; each stands
// alone, so the outcome (and the first failure, by board) is that of making
// them in turn.
Result<std::vector<KeptBoard>, NestError> kept_boards(std::size_t workers, const std::vector<NestBoard>& boards,
                                                      const std::vector<NestPart>& parts,
                                                      const std::vector<std::optional<std::size_t>>& now_of_before,
                                                      bool board_changed, const nest::SearchSettings& settings,
                                                      const OrderNestOptions& options,
                                                      std::vector<std::pair<std::size_t, Placement>>& displaced) {
  struct Made {
    KeptBoard kept;
    std::vector<Placement> displaced;
  };
  auto make = [&](const NestBoard& board) -> Result<Made, NestError> {
    Made made{empty_board(options), {}};
    for (const Placement& was : board.placements) {
      if (was.part < 0 || static_cast<std::size_t>(was.part) >= now_of_before.size())
        return fail(NestError::input("no piece " + std::to_string(was.part) + " in the previous layout"));
      const std::optional<std::size_t> now = now_of_before[static_cast<std::size_t>(was.part)];
      if (!now || *now >= parts.size()) continue;
      Placement p = was;
      p.part = static_cast<std::int32_t>(*now);
      KOLVO_TRY(PlacedShape shape, placed_shape_of(parts[*now], p));
      if (board_changed && !clear_of_board_edges_and_keep_outs(shape, settings, options.keep_outs)) {
        made.displaced.push_back(p);
        continue;
      }
      made.kept.shapes.push_back(std::move(shape));
      made.kept.placements.push_back(p);
      made.kept.free_area -= piece_area(parts[*now]);
    }
    return made;
  };
  auto all = parallel_map(std::span<const NestBoard>(boards), std::max<std::size_t>(workers, 1), make);
  if (!all) return fail(NestError::from_message(all.error().message));
  std::vector<KeptBoard> out;
  out.reserve(boards.size());
  for (Result<Made, NestError>& made : *all) {
    if (!made) return fail(made.error());
    for (const Placement& p : made->displaced) displaced.emplace_back(out.size(), p);
    // A board the edit emptied stays until the changed pieces are placed,
    // so that each board keeps its index.
    out.push_back(std::move(made->kept));
  }
  return out;
}

// The changed pieces, largest first (by their bounds), ties in list order.
std::vector<std::size_t> largest_first(std::vector<std::size_t> pieces, const std::vector<NestPart>& parts) {
  const auto size = [&](std::size_t i) {
    const geometry::Rect& b = parts[i].outline->bounds();
    return (b.max_x - b.min_x) * (b.max_y - b.min_y);
  };
  std::stable_sort(pieces.begin(), pieces.end(), [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
  return pieces;
}

// Places the piece on the first board with room, else on a new one (where
// `may_open_board`); false when it fits no board, not even an empty one, or
// none of these where no board may open. The boards with the area the
// piece needs are searched side by side (each search stands alone, so the
// first board that fits is the one a search board after board finds).
Result<bool, NestError> place_piece(const NestPart& part, std::vector<KeptBoard>& boards,
                                    const nest::SearchSettings& settings, const OrderNestOptions& options,
                                    bool may_open_board = true) {
  const double area = piece_area(part);
  std::vector<std::size_t> roomy;
  for (std::size_t b = 0; b < boards.size(); ++b)
    if (!(area > boards[b].free_area)) roomy.push_back(b);
  using Found = Result<std::optional<PlacedShape>, NestError>;
  // As many boards at a time as there are processors, in order, until one
  // takes the piece: the boards after it need no search.
  const std::size_t at_once = std::max<std::size_t>(1, nest::nest_processor_count());
  std::optional<std::size_t> taken;
  std::optional<PlacedShape> place;
  for (std::size_t first = 0; first < roomy.size() && !taken; first += at_once) {
    const std::span<std::size_t> batch =
        std::span<std::size_t>(roomy).subspan(first, std::min(at_once, roomy.size() - first));
    auto found = parallel_map(batch, nest::nest_processor_count(),
                              [&, memory = nest::installed_placement_memory()](std::size_t& b) -> Found {
                                const nest::ScopedPlacementMemory same_memory(memory);
                                return nest::place_with_cache(part, boards[b].shapes, settings);
                              });
    if (!found) return fail(NestError::from_message(found.error().message));
    for (std::size_t k = 0; k < batch.size() && !taken; ++k) {
      Found& outcome = (*found)[k];
      if (!outcome) return fail(outcome.error());
      if (*outcome) {
        taken = batch[k];
        place = std::move(**outcome);
      }
    }
  }
  if (!taken) {
    if (!may_open_board) return false;
    KeptBoard fresh = empty_board(options);
    KOLVO_TRY(place, nest::place_with_cache(part, fresh.shapes, settings));
    if (!place) return false;
    boards.push_back(std::move(fresh));
    taken = boards.size() - 1;
  }
  KeptBoard& board = boards[*taken];
  board.placements.push_back({place->position.x, place->position.y, part.id, place->turns});
  board.shapes.push_back(std::move(*place));
  board.free_area -= area;
  return true;
}

// Places the piece at the given place on its board (its old one, or that
// moved in from a cut edge), turned as it was, among its unmoved neighbours.
// False where it does not fit there, or its board is no longer kept.
Result<bool, NestError> place_where_it_was(const NestPart& part, const Placement& before, std::size_t board,
                                           std::vector<KeptBoard>& boards, const nest::SearchSettings& settings) {
  if (board >= boards.size() || (before.turns % 2 != 0 && !part.may_quarter_turn)) return false;
  KeptBoard& kept = boards[board];
  KOLVO_TRY(bool fits, nest::fits_among_placed(part, before.turns, before.x, before.y, kept.shapes, settings));
  if (!fits) return false;
  const Placement placement{before.x, before.y, part.id, before.turns};
  KOLVO_TRY(PlacedShape placed, placed_shape_of(part, placement));
  kept.placements.push_back(placement);
  kept.shapes.push_back(std::move(placed));
  kept.free_area -= piece_area(part);
  return true;
}

// Whether the pieces placed again (changed or added) take less area than the
// ones they replace (changed or removed): then a nest from scratch may save a
// board that keeping the others where they stand cannot.
bool shrank(const std::vector<std::size_t>& placed_again, const std::vector<NestPart>& now,
            const std::vector<std::size_t>& replaced, const std::vector<NestPart>& before) {
  double area_now = 0, area_before = 0;
  for (std::size_t i : placed_again) area_now += piece_area(now[i]);
  for (std::size_t i : replaced) area_before += piece_area(before[i]);
  return area_now < area_before;
}

// Empties the board with the most free area (the last of equals) where its
// pieces, largest first, each find room on one of the other boards; the
// boards stay as they were where one does not. True when the board went.
Result<bool, NestError> empty_a_board(std::vector<KeptBoard>& boards, const std::vector<NestPart>& parts,
                                      const nest::SearchSettings& settings, const OrderNestOptions& options) {
  if (boards.size() < 2) return false;
  std::size_t emptiest = 0;
  for (std::size_t b = 1; b < boards.size(); ++b)
    if (!(boards[b].free_area < boards[emptiest].free_area)) emptiest = b;
  std::vector<std::size_t> pieces;
  for (const Placement& p : boards[emptiest].placements) pieces.push_back(static_cast<std::size_t>(p.part));
  std::vector<KeptBoard> others;
  others.reserve(boards.size() - 1);
  for (std::size_t b = 0; b < boards.size(); ++b)
    if (b != emptiest) others.push_back(boards[b]);
  for (std::size_t i : largest_first(std::move(pieces), parts)) {
    KOLVO_TRY(bool placed, place_piece(parts[i], others, settings, options, false));
    if (!placed) return false;
  }
  boards = std::move(others);
  return true;
}

// The two boards with the most free area (the later of equals).
std::pair<std::size_t, std::size_t> two_emptiest(const std::vector<KeptBoard>& boards) {
  std::size_t first = 0, second = 1;
  if (!(boards[1].free_area < boards[0].free_area)) std::swap(first, second);
  for (std::size_t b = 2; b < boards.size(); ++b) {
    if (!(boards[b].free_area < boards[first].free_area)) {
      second = first;
      first = b;
    } else if (!(boards[b].free_area < boards[second].free_area)) {
      second = b;
    }
  }
  return {first, second};
}

// The pieces on one empty board by the nest's plain pass (largest first), or
// by its array pass (identical pieces of three or more as arrays), each
// stopped at the first piece that would open a second board; none where the
// pass does not hold them all on one (or, for arrays, makes none).
Result<std::optional<nest::PassResult>, NestError> on_one_board(const std::vector<NestPart>& pieces,
                                                                const nest::SearchSettings& settings,
                                                                const OrderNestOptions& options, bool arrays) {
  nest::PassBound one_board;
  one_board.note(1, 0);
  const nest::ScopedPassBound bounded(one_board);
  std::optional<nest::PassResult> pass;
  if (arrays) {
    KOLVO_TRY(pass, nest::run_array_pass(pieces, {}, settings, options.keep_outs, {}));
  } else {
    KOLVO_TRY(pass, nest::run_nest_pass(pieces, settings, options.keep_outs, {}, {}));
  }
  if (!pass || bounded.stopped() || pass->boards.size() != 1 || !pass->unplaced.empty()) return std::nullopt;
  return pass;
}

// Places the pieces of the two boards with the most free area again on one
// empty board, by the array pass or else by the plain pass (on_one_board);
// the other boards stay as they are, and all stay as they were where neither
// holds every piece on one. True when the two became one.
Result<bool, NestError> merge_two_emptiest(std::vector<KeptBoard>& boards, const std::vector<NestPart>& parts,
                                           const nest::SearchSettings& settings, const OrderNestOptions& options) {
  if (boards.size() < 2) return false;
  const auto [a, b] = two_emptiest(boards);
  // Pieces of more area than a board's never go on one.
  if (boards[a].free_area + boards[b].free_area < options.board_width * options.board_length) return false;
  std::vector<NestPart> pieces;
  for (const std::size_t k : {a, b})
    for (const Placement& p : boards[k].placements) pieces.push_back(parts[static_cast<std::size_t>(p.part)]);
  // Nor pieces that with their spacing cannot share one board.
  if (nest::min_boards_for(pieces, settings, options.keep_outs) > 1) return false;
  // The plain pass runs beside the array pass (taken only where the array pass
  // does not hold every piece), so the save waits for the slower, not both. It
  // has a thread outside the worker budget, which the nest from scratch beside
  // the re-nest has mostly taken, while the answer waits for this save. On one
  // processor it runs after; a plain pass not needed is dropped unseen.
  using OnOne = Result<std::optional<nest::PassResult>, NestError>;
  SideTask<OnOne> plain(
      [&, memory = nest::installed_placement_memory()]() -> OnOne {
        const nest::ScopedPlacementMemory same_memory(memory);
        return on_one_board(pieces, settings, options, false);
      },
      OnOne(fail(NestError::from_message(std::string(kThreadPanickedText)))),
      nest::nest_processor_count() > 1 ? SideWorker::own : SideWorker::here);
  KOLVO_TRY(std::optional<nest::PassResult> pass, on_one_board(pieces, settings, options, true));
  if (pass) {
    plain.abandon();
  } else {
    KOLVO_TRY(pass, plain.result());
  }
  if (!pass) return false;
  KeptBoard merged = empty_board(options);
  for (PlacedShape& shape : pass->boards.front()) {
    if (shape.part < 0) continue;  // a keep-out, which the empty board holds already
    if (static_cast<std::size_t>(shape.part) >= parts.size())
      return fail(NestError::input("no piece " + std::to_string(shape.part) + " in the merged board"));
    merged.placements.push_back({shape.position.x, shape.position.y, shape.part, shape.turns});
    merged.free_area -= piece_area(parts[static_cast<std::size_t>(shape.part)]);
    merged.shapes.push_back(std::move(shape));
  }
  boards[std::min(a, b)] = std::move(merged);
  boards.erase(boards.begin() + static_cast<std::ptrdiff_t>(std::max(a, b)));
  return true;
}

// Saves boards until the layout takes no more than `most`, each by emptying
// the board with the most free area into the others, or else by placing the
// pieces of the two emptiest again on one; the other placements stay. False
// where a board cannot be saved so before the count is reached.
Result<bool, NestError> save_boards(std::vector<KeptBoard>& boards, std::size_t most,
                                    const std::vector<NestPart>& parts, const nest::SearchSettings& settings,
                                    const OrderNestOptions& options) {
  while (boards.size() > most) {
    KOLVO_TRY(bool emptied, empty_a_board(boards, parts, settings, options));
    if (emptied) continue;
    KOLVO_TRY(bool merged, merge_two_emptiest(boards, parts, settings, options));
    if (!merged) return false;
  }
  return true;
}

// What the re-nest keeps and places again: the changed pieces, or none
// where the board's size or keep-outs changed instead (then the pieces that
// no longer stand clear of its edges and keep-outs move).
struct RenestPlan {
  std::vector<std::size_t> changed;  // in the list now: changed pieces, or those an edit of the count added
  std::vector<std::size_t> replaced;  // in the previous list: the changed pieces, or those the edit removed
  std::vector<std::optional<std::size_t>> now_of_before;  // each previous piece's place now, none if placed again
  bool same_count = true;
  bool board_changed = false;
  bool board_grew = false;  // neither extent less, so every kept board still holds its pieces
};

// Whether so many pieces placed again one by one are still few: at most
// kMostMovedPieces and a quarter of the job.
bool few_to_place(std::size_t count, std::size_t pieces) {
  return count <= kMostMovedPieces && 4 * count <= pieces;
}

// The plan where the re-nest applies (above), else none.
std::optional<RenestPlan> renest_plan(const NestKey& now, const JobNest& previous) {
  if (!moved_renest_enabled.load(std::memory_order_relaxed)) return std::nullopt;
  const NestKey* before = std::get_if<NestKey>(&previous.key);
  if (before == nullptr || now.has_pin_row || !same_gaps(now, *before) || !plain_orders(now.part_orders) ||
      previous.boards.empty())
    return std::nullopt;
  for (std::size_t i = 0; i < now.parts.size(); ++i)
    if (now.parts[i].id != static_cast<std::int32_t>(i) || !now.parts[i].outline) return std::nullopt;
  RenestPlan plan;
  if (!same_spacing(now, *before)) {
    // An edit of the count (one more or one fewer of an item) on the same
    // board: the pieces still in the list keep their places, the added ones
    // are placed as changed pieces are.
    std::optional<PieceMatch> match = match_added_or_removed(now, *before);
    if (!match || !same_board(now, *before)) return std::nullopt;
    for (std::size_t j = 0; j < match->now_of_before.size(); ++j)
      if (!match->now_of_before[j]) plan.replaced.push_back(j);
    if (!few_to_place(match->added.size() + plan.replaced.size(), std::max(now.parts.size(), before->parts.size())))
      return std::nullopt;
    plan.changed = std::move(match->added);
    plan.now_of_before = std::move(match->now_of_before);
    plan.same_count = false;
    return plan;
  }
  plan.changed = changed_pieces(now, *before);
  plan.replaced = plan.changed;
  plan.now_of_before.resize(now.parts.size());
  for (std::size_t i = 0; i < now.parts.size(); ++i) plan.now_of_before[i] = i;
  for (std::size_t i : plan.changed) plan.now_of_before[i].reset();
  plan.board_changed = !same_board(now, *before);
  if (plan.board_changed) {
    // An edit of the board and of pieces at once goes to a nest from scratch.
    if (!plan.changed.empty() || !(now.width > 0 && now.length > 0) || !std::isfinite(now.width) ||
        !std::isfinite(now.length))
      return std::nullopt;
    plan.board_grew = now.width >= before->width && now.length >= before->length;
  } else if (plan.changed.empty() || !few_to_place(plan.changed.size(), now.parts.size())) {
    return std::nullopt;
  }
  return plan;
}

// Whether a nest from scratch might need fewer boards after the edit than
// before: the changed pieces shrank, or the board grew.
bool may_need_fewer_boards(const RenestPlan& plan, const NestKey& now, const NestKey& before) {
  return plan.board_grew || shrank(plan.changed, now.parts, plan.replaced, before.parts);
}

}  // namespace

bool set_moved_pieces_renest_enabled(bool enabled) {
  return moved_renest_enabled.exchange(enabled, std::memory_order_relaxed);
}


bool same_sheet(const NestKey& a, const NestKey& b) { return same_board(a, b) && same_gaps(a, b); }

bool renest_may_need_fewer_boards(const NestKey& now, const JobNest& previous) {
  const std::optional<RenestPlan> plan = renest_plan(now, previous);
  return plan && may_need_fewer_boards(*plan, now, std::get<NestKey>(previous.key));
}

Result<std::optional<OrderNestResult>, NestError> restore_stored_layout(const NestKey& key, const StoredNest& stored,
                                                                       const OrderNestOptions& options) {
  using Restored = std::optional<OrderNestResult>;
  // Only a plain nest's layout is ever the edits' (renest_moved_pieces).
  if (stored.key != nest_key_digest(key) || key.has_pin_row || !plain_orders(key.part_orders) ||
      stored.boards.size() > MAX_JOB_BOARDS)
    return Restored{};
  // Every piece once, on a board of the sheet's size or left off.
  std::vector<bool> seen(key.parts.size(), false);
  const auto take = [&](std::int64_t part) {
    if (part < 0 || static_cast<std::uint64_t>(part) >= seen.size() || seen[static_cast<std::size_t>(part)])
      return false;
    seen[static_cast<std::size_t>(part)] = true;
    return true;
  };
  for (const NestBoard& board : stored.boards) {
    if (board.placements.empty() || board.size.width != options.board_width ||
        board.size.length != options.board_length)
      return Restored{};
    for (const Placement& p : board.placements)
      if (!take(p.part) || p.turns < 0 || p.turns > 3 || !std::isfinite(p.x) || !std::isfinite(p.y))
        return Restored{};
  }
  for (const std::uint32_t i : stored.unplaced)
    if (!take(i)) return Restored{};
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return Restored{};

  // Each piece clear of the board's edges and keep-outs and of the pieces
  // placed before it on its board, by the search's own fit test, at half the
  // spacings: the array pass spaces its cells by their cuts' own gap and by
  // their exact outlines, where the fit test grows arcs a little outward, so
  // a layout the nest made may stand a little closer than the test's full
  // spacing; half of it still keeps every cut clear of every other piece.
  // Boards stand alone, so they are judged side by side.
  nest::SearchSettings settings =
      nest::search_settings_of(nest_options_of(options, options.board_width, options.board_length));
  if (std::isfinite(settings.spacing_b) && settings.spacing_b >= 0)
    settings.spacing = std::fmin(settings.spacing, settings.spacing_b);
  settings.spacing /= 2;
  settings.in_hole_clearance /= 2;
  auto judge = [&, memory = nest::installed_placement_memory()](const NestBoard& board) -> Result<bool, NestError> {
    const nest::ScopedPlacementMemory same_memory(memory);
    std::vector<KeptBoard> one{empty_board(options)};
    for (const Placement& p : board.placements) {
      KOLVO_TRY(bool placed, place_where_it_was(key.parts[static_cast<std::size_t>(p.part)], p, 0, one, settings));
      if (!placed) return false;
    }
    return true;
  };
  auto judged = parallel_map(std::span<const NestBoard>(stored.boards), nest::nest_processor_count(), judge);
  if (!judged) return fail(NestError::from_message(judged.error().message));
  for (Result<bool, NestError>& holds : *judged) {
    if (!holds) return fail(holds.error());
    if (!*holds) return Restored{};
  }
  OrderNestResult layout;
  layout.boards = stored.boards;
  layout.unplaced = stored.unplaced;
  std::sort(layout.unplaced.begin(), layout.unplaced.end());
  layout.order_blocks.resize(layout.boards.size());
  return Restored{std::move(layout)};
}

std::optional<Result<OrderNestResult, NestError>> renest_moved_pieces(const NestKey& now, const JobNest& previous,
                                                                      const OrderNestOptions& options,
                                                                      bool scratch_beside) {
  const std::optional<RenestPlan> plan = renest_plan(now, previous);
  if (!plan) return std::nullopt;
  const std::vector<std::size_t>& changed = plan->changed;
  const NestKey* before = &std::get<NestKey>(previous.key);

  auto run = [&]() -> Result<std::optional<OrderNestResult>, NestError> {
    const nest::SearchSettings settings =
        nest::search_settings_of(nest_options_of(options, options.board_width, options.board_length));
    std::vector<std::pair<std::size_t, Placement>> displaced;
    const std::size_t workers = scratch_beside ? 1 : nest::nest_processor_count();
    KOLVO_TRY(std::vector<KeptBoard> boards, kept_boards(workers, previous.boards, now.parts, plan->now_of_before,
                                                         plan->board_changed, settings, options, displaced));
    // A piece the new edges cut tries its place moved in (a row along a
    // shortened edge mostly has that much room below it).
    std::vector<std::size_t> to_place;
    for (const auto& [board, at] : displaced) {
      const std::size_t i = static_cast<std::size_t>(at.part);
      KOLVO_TRY(PlacedShape shape, placed_shape_of(now.parts[i], at));
      const nest::Bounds box = nest::ring_bounds(shape.footprint);
      const double e = settings.edge_clearance;
      const Placement moved_in{at.x - std::fmax(0.0, box.max_x - (settings.area_width - e)),
                               at.y - std::fmax(0.0, box.max_y - (settings.area_length - e)), at.part, at.turns};
      KOLVO_TRY(bool placed, place_where_it_was(now.parts[i], moved_in, board, boards, settings));
      if (!placed) to_place.push_back(i);
    }
    // A changed piece first tries the place it had; the rest, and the
    // pieces the board's new edges or keep-outs displaced, are searched for.
    // An added piece had no place.
    for (std::size_t i : largest_first(changed, now.parts)) {
      bool placed = false;
      for (std::size_t b = 0; b < previous.boards.size() && !placed && plan->same_count; ++b)
        for (const Placement& p : previous.boards[b].placements)
          if (static_cast<std::size_t>(p.part) == i) {
            KOLVO_TRY(placed, place_where_it_was(now.parts[i], p, b, boards, settings));
            break;
          }
      if (!placed) to_place.push_back(i);
    }
    // The pieces left off before are offered again (the board may have grown
    // to hold them); so many to place one by one go to a nest from scratch,
    // which places them better together.
    for (const std::uint32_t i : previous.unplaced)
      if (i < plan->now_of_before.size() && plan->now_of_before[i]) to_place.push_back(*plan->now_of_before[i]);
    if (to_place.size() > std::max(changed.size(), std::min(kMostMovedPieces, now.parts.size() / 4)))
      return std::optional<OrderNestResult>{};
    // Where the pieces placed again opened a board, one save may take it back.
    OrderNestResult out;
    for (std::size_t i : largest_first(std::move(to_place), now.parts)) {
      KOLVO_TRY(bool placed, place_piece(now.parts[i], boards, settings, options));
      if (!placed) out.unplaced.push_back(static_cast<std::uint32_t>(i));
      if (boards.size() > previous.boards.size() + 1) return std::optional<OrderNestResult>{};
    }
    std::sort(out.unplaced.begin(), out.unplaced.end());
    std::erase_if(boards, [](const KeptBoard& b) { return b.placements.empty(); });
    // Where a nest from scratch might need fewer boards, the layout is taken
    // only at the fewest the parts could need; else at no more than before.
    const bool fewer_pieces = out.unplaced.size() > previous.unplaced.size();
    const std::size_t most = fewer_pieces || may_need_fewer_boards(*plan, now, *before)
                                 ? std::min<std::size_t>(previous.boards.size(),
                                                         nest::min_boards_for(now.parts, settings, options.keep_outs))
                                 : previous.boards.size();
    KOLVO_TRY(bool saved, save_boards(boards, most, now.parts, settings, options));
    if (!saved) return std::optional<OrderNestResult>{};
    for (KeptBoard& board : boards) {
      NestBoard placed;
      placed.size = {options.board_width, options.board_length};
      placed.placements = std::move(board.placements);
      out.boards.push_back(std::move(placed));
    }
    out.order_blocks.resize(out.boards.size());
    return std::optional<OrderNestResult>{std::move(out)};
  };
  auto ran = run();
  if (!ran) return Result<OrderNestResult, NestError>(fail(ran.error()));
  if (!*ran) return std::nullopt;
  return Result<OrderNestResult, NestError>(std::move(**ran));
}

}  // namespace kolvo::job
