#include "nest/pass.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

std::uint64_t grouped_count(const BlockMap& blocks) {
  std::uint64_t n = 0;
  for (const auto& [id, block] : blocks) n += block.members.size();
  return n;
}

}  // namespace

Result<void, NestError> count_progress(std::size_t parts) {
  const NestProgressContext context = progress_context();
  if (!context.report_function) return {};
  const std::uint64_t done = add_progress_parts(parts);
  const std::uint64_t value = context.total == 0 ? 0 : std::min(done, context.total - 1);
  return report_nest_progress(value);
}

std::vector<std::uint32_t> expand_pair_id(std::int32_t id, const PairTable& pairs) {
  const auto found = pairs.find(id);
  if (found == pairs.end()) return {static_cast<std::uint32_t>(id)};
  return {static_cast<std::uint32_t>(found->second.first.id), static_cast<std::uint32_t>(found->second.second.id)};
}

std::vector<std::uint32_t> expand_item_ids(std::int32_t id, const PairTable& pairs, const BlockMap& blocks) {
  const auto block = blocks.find(id);
  if (block == blocks.end()) return expand_pair_id(id, pairs);
  std::vector<std::uint32_t> out;
  for (const BlockMember& member : block->second.members)
    for (std::uint32_t part : expand_pair_id(member.part.id, pairs)) out.push_back(part);
  return out;
}

Result<PassResult, NestError> run_nest_pass(const std::vector<NestPart>& items, const SearchSettings& settings,
                                            const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                            const BlockMap& blocks) {
  return run_nest_pass_in_order(sorted_nest_parts(items), settings, keep_outs, pairs, blocks);
}

Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>& ordered_items,
                                                     const SearchSettings& settings,
                                                     const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                                     const BlockMap& blocks) {
  count_nest_pass();
  // A pass run beside another (on a side task's thread) keeps workers of its
  // own waiting for its placements' orientations, as the calling thread's
  // crew does for the passes it runs: starting threads for each placement
  // and joining them costs more than the search on a loaded machine.
  std::optional<ScopedPlacementCrew> crew;
  if (installed_placement_crew() == nullptr) crew.emplace(placement_crew_wanted(ordered_items));
  std::vector<BoardWork> open;
  // Distinct shapes by first appearance; equal shapes share an index and with
  // it the boards' search caches.
  std::unordered_map<ShapeKey, std::uint64_t, ShapeKeyHash> shape_index;
  PassResult result;
  for (const NestPart& item : ordered_items) {
    const std::vector<std::uint32_t> ids = expand_item_ids(item.id, pairs, blocks);
    const std::uint64_t index = shape_index.try_emplace(ShapeKey::of(item), shape_index.size()).first->second;

    auto taken = place_on_open_boards(item, index, open, settings, pairs, blocks);
    if (!taken) return fail(taken.error());
    const bool placed = taken->has_value();
    if (!placed) {
      BoardWork board = open_board(keep_outs);
      auto done = place_on_board(item, index, board, settings, pairs, blocks);
      if (!done) return fail(done.error());
      if (*done)
        open.push_back(std::move(board));
      else
        result.unplaced.insert(result.unplaced.end(), ids.begin(), ids.end());
    }
    if (auto reported = count_progress(ids.size()); !reported) return fail(reported.error());
  }
  result.boards.reserve(open.size());
  for (BoardWork& board : open) result.boards.push_back(std::move(board.placed));
  release_boards(std::move(open));
  result.grouped = grouped_count(blocks);
  return result;
}

}  // namespace kolvo::nest
