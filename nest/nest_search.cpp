#include "nest/nest_search.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "geometry/measures.h"
#include "nest/board_need.h"
#include "nest/order_walk.h"
#include "nest/pass_search.h"
#include "nest/progress.h"
#include "nest/search/part_shape.h"
#include "nest/search/worker_pool.h"
#include "nest/search_rules.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"

namespace kolvo::nest {

namespace {

// The area of the parts on one board, of all boards, and of the fullest.
double board_area(const std::vector<PlacedShape>& board) {
  double area = 0;
  for (const PlacedShape& s : board)
    if (s.part >= 0) area += std::fabs(geometry::shoelace_area(s.footprint));
  return area;
}
double placed_area(const PassResult& result) {
  double area = 0;
  for (const std::vector<PlacedShape>& board : result.boards) area += board_area(board);
  return area;
}
double fullest_board_area(const PassResult& result) {
  double area = 0;
  for (const std::vector<PlacedShape>& board : result.boards) area = std::fmax(area, board_area(board));
  return area;
}

}  // namespace

namespace {

// Whether the nest's whole search is a millisecond or two on one thread, so
// that threads started beside it would cost more than they could save: a
// few items (kSmallNestItems at most) of few corners in all (kTinyNestCorners
// at most, outlines and holes, as the passes see them: parts nothing can
// enter count as their boxes). Decided from the items alone, before any pass,
// so the same nest always runs the same way.
bool tiny_nest(const std::vector<NestPart>& items) {
  if (items.size() > kSmallNestItems) return false;
  const double corners = mean_corners(items) * static_cast<double>(items.size());
  return corners <= static_cast<double>(kTinyNestCorners);
}

// The search without the strip end's packing: the passes, then the walk over
// orders.
Result<PassResult, NestError> passes_and_walk(const std::vector<NestPart>& request_parts,
                                              const std::vector<NestPart>& parts, const PairTable& pairs,
                                              const SearchSettings& settings, const std::vector<KeepOut>& keep_outs) {
  const BoardNeed need = board_need(request_parts, settings, keep_outs);
  const std::uint32_t min_boards = need.fewest;
  const bool along_x = !(settings.area_length > settings.area_width);
  const bool strip = strip_area(settings, parts.size());
  const std::uint64_t count = request_parts.size();
  const double steps = static_cast<double>(count);
  const double first_steps = strip ? steps * kOrderSearchShare : steps;
  const std::uint64_t done_before = progress_context().done;
  // A nest whose whole work is provably tiny runs on this thread alone
  // (tiny_nest): the passes, one by one, give the answer they give beside
  // one another.
  std::optional<ScopedNestAlone> alone;
  if (!strip && tiny_nest(parts)) alone.emplace();
  // Workers kept waiting for the placements' orientations through the passes
  // and the walk: one where every part is searched in two orientations, three
  // where some may take quarter turns, and one left in the budget for the
  // first array pass beside the plain one.
  const unsigned processors = nest_processor_count();
  const bool quarter_turns =
      std::any_of(parts.begin(), parts.end(), [](const NestPart& p) { return p.may_quarter_turn; });
  const unsigned wanted = std::min(quarter_turns ? 3u : 1u, processors >= 3 ? processors - 2 : 0u);
  const ScopedPlacementCrew crew(wanted);
  KOLVO_TRY(PassResult best, pass_search(request_parts, parts, pairs, settings, keep_outs, min_boards, need.fill,
                                                 first_steps));
  // Off a strip the walk runs only while the layout takes more boards than the
  // fewest the parts could need (a board saved is worth the trials as length is
  // on a strip), and not where those boards would be fuller than kBoardWalkFill
  // or more than kBoardWalkReach times the passes' fullest: a few changed
  // orders do not find such a layout.
  if (!strip && (parts.size() < 2 || best.boards.size() <= min_boards || need.fill > kBoardWalkFill ||
                 !(placed_area(best) <= kBoardWalkReach * static_cast<double>(min_boards) * fullest_board_area(best))))
    return best;
  // The steps the passes before did not spend (a search that ended at its
  // plain pass) go to the trials; off a strip the passes had every step, and
  // the trials count none.
  const double spent = static_cast<double>(progress_context().done - done_before);
  const double left = (steps - std::min(spent, steps)) * (1 - kStripEndShare);
  OrderWalk walk(parts, pairs, settings, keep_outs, {min_boards, along_x, strip, count, left, wanted});
  return walk.run(std::move(best));
}

}  // namespace

Result<PassResult, NestError> nest_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs) {
  const std::uint64_t done_before = progress_context().done;
  if (!strip_area(settings, parts.size())) {
    std::vector<NestPart> items = parts;
    std::set<std::int32_t> stood_in;
    OutlineAreaBound bounds(settings.spacing);
    for (NestPart& item : items)
      if (std::optional<NestPart> box = reach_box_stand_in(item, settings, bounds)) {
        stood_in.insert(item.id);
        item = std::move(*box);
      }
    KOLVO_TRY(PassResult best, passes_and_walk(request_parts, items, pairs, settings, keep_outs));
    KOLVO_TRY_STATUS(put_back_outlines(best, parts, stood_in));
    return best;
  }
  KOLVO_TRY(PassResult best, passes_and_walk(request_parts, parts, pairs, settings, keep_outs));
  // What the passes and the walk left of the search's steps: half to the
  // packing of the strip's end, the rest to the compaction.
  const double steps = static_cast<double>(request_parts.size());
  const double spent = static_cast<double>(progress_context().done - done_before);
  const double left = steps - std::min(spent, steps);
  KOLVO_TRY(PassResult packed, pack_strip_end(std::move(best), request_parts, settings, keep_outs, left / 2));
  const double after = static_cast<double>(progress_context().done - done_before);
  return compact_strip(std::move(packed), request_parts, settings, keep_outs, steps - std::min(after, steps));
}

}  // namespace kolvo::nest
