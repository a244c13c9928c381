#include "nest/pass.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

thread_local ScopedPassBound* installed_bound = nullptr;
thread_local ScopedBoardsWatch* installed_watch = nullptr;
thread_local ScopedUnplacedStop* installed_stop = nullptr;
std::atomic<bool> pass_bounds_enabled{true};

constexpr std::uint64_t kHalf = 0xffffffffu;

std::uint64_t grouped_count(const BlockMap& blocks) {
  std::uint64_t n = 0;
  for (const auto& [id, block] : blocks) n += block.members.size();
  return n;
}

}  // namespace

void PassBound::note(std::size_t boards, std::uint64_t grouped) {
  // Counts past the halves are not noted: the key could not order them.
  if (boards >= kHalf) return;
  const std::uint64_t key = (static_cast<std::uint64_t>(boards) << 32) | (kHalf - std::min(grouped, kHalf));
  std::uint64_t seen = key_.load(std::memory_order_relaxed);
  const bool first = seen == kNone;
  while (key < seen && !key_.compare_exchange_weak(seen, key, std::memory_order_relaxed)) {
  }
  if (first) {
    // Taken and let go, so that a waiter between its check and its sleep
    // hears the note.
    { const std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
}

bool PassBound::noted() const { return key_.load(std::memory_order_relaxed) != kNone; }

bool PassBound::wait_for_note() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || noted(); });
  return noted();
}

void PassBound::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool PassBound::beaten(std::size_t boards, std::uint64_t grouped) const {
  const std::uint64_t key = key_.load(std::memory_order_relaxed);
  if (key == kNone) return false;
  const std::uint64_t noted_boards = key >> 32;
  // A count grouped at the half's end may stand for more; fewer than it is
  // fewer than the true count too.
  const std::uint64_t noted_grouped = kHalf - (key & kHalf);
  return boards > noted_boards || (boards == noted_boards && grouped < noted_grouped);
}

bool set_pass_bounds_enabled(bool enabled) { return pass_bounds_enabled.exchange(enabled, std::memory_order_relaxed); }

ScopedPassBound::ScopedPassBound(const PassBound& bound) : bound_(bound), before_(installed_bound) {
  if (pass_bounds_enabled.load(std::memory_order_relaxed)) installed_bound = this;
}

ScopedPassBound::~ScopedPassBound() {
  if (installed_bound == this) installed_bound = before_;
}

ScopedUnplacedStop::ScopedUnplacedStop(PassBound& bound) : bound_(bound), before_(installed_stop) {
  if (pass_bounds_enabled.load(std::memory_order_relaxed)) installed_stop = this;
}

ScopedUnplacedStop::~ScopedUnplacedStop() {
  if (installed_stop == this) installed_stop = before_;
}

ScopedBoardsWatch::ScopedBoardsWatch(std::size_t boards, std::function<void()> overrun, std::function<void()> between)
    : boards_(boards), overrun_(std::move(overrun)), between_(std::move(between)), before_(installed_watch) {
  installed_watch = this;
}

ScopedBoardsWatch::~ScopedBoardsWatch() {
  if (installed_watch == this) installed_watch = before_;
}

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
  // The bound and the watch are this pass's alone: a pass inside it runs to
  // its end unwatched.
  ScopedPassBound* const bound = installed_bound;
  ScopedBoardsWatch* const watch = installed_watch;
  ScopedUnplacedStop* const stop = installed_stop;
  installed_bound = nullptr;
  installed_watch = nullptr;
  installed_stop = nullptr;
  struct PutBack {
    ScopedPassBound* bound;
    ScopedBoardsWatch* watch;
    ScopedUnplacedStop* stop;
    ~PutBack() {
      if (bound != nullptr) installed_bound = bound->before_;
      if (watch != nullptr) installed_watch = watch->before_;
      if (stop != nullptr) installed_stop = stop->before_;
    }
  } put_back{bound, watch, stop};
  // The watch hears once.
  bool overrun = false;
  auto note_overrun = [&](std::size_t boards_needed, bool all_placed) {
    if (watch == nullptr || overrun || (all_placed && boards_needed <= watch->boards_)) return;
    overrun = true;
    if (watch->overrun_) watch->overrun_();
  };
  const std::uint64_t grouped = grouped_count(blocks);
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
  // Items still to place for the one in hand: a pair that no empty board
  // takes goes on as its two parts, each placed alone, so that no part is left
  // out for the pair it was put in (two copies whose interlocked box is larger
  // than the board). Every pass's list holds the pairs, the plain one's too;
  // a block (a side pass's own) that no board takes leaves its parts out, and
  // its pass loses to one that placed them.
  std::vector<NestPart> in_hand;
  bool stopped = false;
  for (const NestPart& ordered : ordered_items) {
    // Searches and progress reports see a cancel, but a pass run without
    // progress whose places memory answers does neither and would run on to
    // its end. A pass nobody waits for any more (a plan run ahead that the search
    // no longer needs, a nest a later edit replaced) ends at its next item,
    // and with it the wait of whoever joins it.
    if (current_token_cancelled()) return fail(NestError::cancelled());
    in_hand.assign(1, ordered);
    while (!in_hand.empty() && !stopped) {
      const NestPart item = std::move(in_hand.back());
      in_hand.pop_back();
      const std::vector<std::uint32_t> ids = expand_item_ids(item.id, pairs, blocks);
      const std::uint64_t index = shape_index.try_emplace(ShapeKey::of(item), shape_index.size()).first->second;

      auto taken = place_on_open_boards(item, index, open, settings, pairs, blocks);
      if (!taken) return fail(taken.error());
      const bool placed = taken->has_value();
      if (!placed) {
        // The item takes a board more or stays unplaced: either way a
        // candidate the bound has beaten cannot win from here.
        if (bound != nullptr && bound->bound_.beaten(open.size() + 1, grouped)) {
          bound->stopped_ = true;
          stopped = true;
          break;
        }
        BoardWork board = open_board(keep_outs);
        auto done = place_on_board(item, index, board, settings, pairs, blocks);
        if (!done) return fail(done.error());
        if (*done) {
          open.push_back(std::move(board));
        } else if (const auto pair = pairs.find(item.id); pair != pairs.end()) {
          // The second first out, so that the first is placed first.
          in_hand.push_back(pair->second.second);
          in_hand.push_back(pair->second.first);
          continue;
        } else {
          result.unplaced.insert(result.unplaced.end(), ids.begin(), ids.end());
          if (stop != nullptr && (stop->bound_.noted() || stop->bound_.wait_for_note())) {
            stop->stopped_ = true;
            stopped = true;
            break;
          }
        }
        note_overrun(open.size(), result.unplaced.empty());
      }
      if (auto reported = count_progress(ids.size()); !reported) return fail(reported.error());
      if (watch != nullptr && watch->between_) watch->between_();
    }
    if (stopped) break;
  }
  result.boards.reserve(open.size());
  for (BoardWork& board : open) result.boards.push_back(std::move(board.placed));
  release_boards(std::move(open));
  result.grouped = grouped;
  return result;
}

}  // namespace kolvo::nest
