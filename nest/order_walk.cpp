// The order walk's trials: the moves from a fixed seed, the trials run ahead
// on spare workers and taken only when the walk reaches them, and the key
// by which the walk goes on.
#include "nest/order_walk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "nest/pass_search.h"
#include "nest/progress.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "nest/search_rules.h"

namespace kolvo::nest {
namespace {

// The walk's cost bound; negative: kOrderWalkWork.
std::atomic<double> walk_work_override{-1.0};

// The work item (its index in the order) each request part belongs to, by part id.
ItemsOfParts items_of_parts(const std::vector<NestPart>& order, const PairTable& pairs) {
  ItemsOfParts out;
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::uint32_t id : expand_pair_id(order[i].id, pairs)) out[static_cast<std::int32_t>(id)] = i;
  return out;
}

// The item whose part reaches furthest along the strip on the last board;
// `none` when no part of an item is there.
std::size_t furthest_item(const PassResult& result, const ItemsOfParts& item_of, bool along_x, std::size_t none) {
  std::size_t found = none;
  double reach = -std::numeric_limits<double>::infinity();
  if (result.boards.empty()) return found;
  for (const PlacedShape& s : result.boards.back()) {
    const auto item = item_of.find(s.part);
    if (item == item_of.end()) continue;
    for (const Point& p : s.footprint) {
      const double v = along_x ? p.x : p.y;
      if (v > reach) {
        reach = v;
        found = item->second;
      }
    }
  }
  return found;
}

// The far ends along the strip of every part on the last board, summed: how
// compact the pile is behind the part that sets its length.
double summed_reach(const PassResult& result, bool along_x) {
  double sum = 0;
  if (result.boards.empty()) return sum;
  for (const PlacedShape& s : result.boards.back()) {
    if (s.part < 0) continue;
    double far = -std::numeric_limits<double>::infinity();
    for (const Point& p : s.footprint) far = std::fmax(far, along_x ? p.x : p.y);
    if (std::isfinite(far)) sum += far;
  }
  return sum;
}

// Whether a beats b on a strip by the order search's own key: fewer unplaced,
// fewer boards, a last board less full by more than 0.001 mm², one whose
// parts reach less far by more than 0.001 mm, then a smaller summed reach.
bool strip_key_better(const PassResult& a, const PassResult& b, bool along_x) {
  if (a.unplaced.size() != b.unplaced.size()) return a.unplaced.size() < b.unplaced.size();
  if (a.boards.size() != b.boards.size()) return a.boards.size() < b.boards.size();
  const double area_a = last_board_area(a), area_b = last_board_area(b);
  if (std::fabs(area_a - area_b) > 0.001) return area_a < area_b;
  const double reach_a = last_board_reach(a, along_x), reach_b = last_board_reach(b, along_x);
  if (std::fabs(reach_a - reach_b) > 0.001) return reach_a < reach_b;
  return summed_reach(a, along_x) < summed_reach(b, along_x) - 0.001;
}

// For each item, the index of the first item of the same shape (the same
// turn flag, bit-equal outline and holes, and alike in being a block or a
// part). Looked up by the shape's hash: a job of many items in many shapes
// costs one lookup per item, not a comparison with every shape before it.
std::vector<std::size_t> shape_classes(const std::vector<NestPart>& order) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::unordered_map<ShapeKey, std::array<std::size_t, 2>, ShapeKeyHash> first_of;
  first_of.reserve(order.size());
  std::vector<std::size_t> out(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto [found, added] = first_of.try_emplace(ShapeKey::of(order[i]), std::array<std::size_t, 2>{kNone, kNone});
    std::size_t& first = found->second[order[i].id < 0 ? 1 : 0];
    if (first == kNone) first = i;
    out[i] = first;
  }
  return out;
}

// What a trial whose order first changes at item `first` costs, in placements
// weighted by the pile each meets: the items before it come from the
// placement cache, and a placement's search grows with the shapes already placed.
double trial_work(std::size_t first, std::size_t items) {
  double work = 0;
  for (std::size_t i = first; i < items; ++i) work += static_cast<double>(i + 1);
  return work;
}

// The trials of the order search: kOrderTrials, fewer for a handful of items.
std::uint32_t order_trials(std::size_t items) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(kOrderTrials, items * items));
}

// One move of the order search on `tried` (indices into the order); false
// when none changes the sequence of shapes.
bool move_in_order(std::vector<std::size_t>& tried, const std::vector<std::size_t>& shape_of,
                   const PassResult* current, const ItemsOfParts& item_of, bool along_x,
                   std::mt19937_64& moves) {
  const std::size_t n = tried.size();
  if (n < 2) return false;
  if (current != nullptr && moves() % 2 == 0) {
    const std::size_t far = furthest_item(*current, item_of, along_x, shape_of.size());
    const auto at = std::find(tried.begin(), tried.end(), far);
    if (at != tried.end()) {
      const auto first = std::find_if(tried.begin(), tried.end(),
                                      [&](std::size_t k) { return shape_of[k] == shape_of[far]; });
      const auto before = static_cast<std::size_t>(first - tried.begin());
      if (before > 0) {
        const std::size_t to = static_cast<std::size_t>(moves() % before);
        std::rotate(tried.begin() + static_cast<std::ptrdiff_t>(to), at, at + 1);
        return true;
      }
    }
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::size_t i = static_cast<std::size_t>(moves() % n);
    const std::size_t j = static_cast<std::size_t>(moves() % n);
    if (shape_of[tried[i]] == shape_of[tried[j]]) continue;
    std::swap(tried[i], tried[j]);
    return true;
  }
  return false;
}

}  // namespace

std::optional<double> set_order_walk_work_override(std::optional<double> work) {
  const double before = walk_work_override.exchange(work && *work >= 0 ? *work : -1.0, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<double>(before);
}

double mean_corners(const std::vector<NestPart>& items) {
  if (items.empty()) return 0;
  double corners = 0;
  for (const NestPart& item : items) {
    corners += static_cast<double>(item.outline->size());
    if (item.holes)
      for (const geometry::Polygon& hole : *item.holes) corners += static_cast<double>(hole.size());
  }
  return corners / static_cast<double>(items.size());
}

OrderWalk::OrderWalk(const std::vector<NestPart>& parts, const PairTable& pairs, const SearchSettings& settings,
                     const std::vector<KeepOut>& keep_outs, const Setting& setting)
    : pairs_(pairs),
      settings_(settings),
      keep_outs_(keep_outs),
      setting_(setting),
      order_(sorted_nest_parts(parts)),
      n_(order_.size()),
      item_of_(items_of_parts(order_, pairs)),
      shape_of_(shape_classes(order_)),
      trials_(order_trials(n_)),
      without_gain_bound_(setting.strip ? kOrderTrialsWithoutGain : kBoardWalkTrialsWithoutGain),
      left_(setting.steps),
      work_scale_(setting.strip ? 1.0 : std::fmax(1.0, mean_corners(order_) / kBoardWalkCorners)) {
  const double set_work = walk_work_override.load(std::memory_order_relaxed);
  walk_work_ = set_work < 0 ? kOrderWalkWork : set_work;
  // At most as many trials ahead as searches with crews like this thread's
  // fit the workers the budget has beside it, and three: most trials lose,
  // but rarely more than a few in a row before one that stays.
  const unsigned processors = nest_processor_count();
  const unsigned per_trial = 1 + setting.crew;
  most_ahead_ = std::min(3u, processors > per_trial ? (processors - per_trial) / per_trial : 0u);
}

Result<PassResult, NestError> OrderWalk::run(PassResult best) {
  // Items all of one shape give no move that changes the layout.
  if (std::all_of(shape_of_.begin(), shape_of_.end(), [&](std::size_t c) { return c == shape_of_.front(); }))
    return best;
  WalkState state{0, std::vector<std::size_t>(n_), 0, 0, std::mt19937_64(0x6b6f6c766fULL + setting_.count)};
  for (std::size_t i = 0; i < n_; ++i) state.place[i] = i;
  for (;;) {
    std::optional<std::vector<std::size_t>> tried = next_order(state);
    if (!tried) break;
    KOLVO_TRY(PassResult candidate, run_trial(state, *tried));
    ++state.without_gain;
    ++state.trial;
    if (current_ && strip_key_better(*current_, candidate, setting_.along_x)) continue;
    // The current layout changes: the trials ahead assumed it would not.
    ahead_.clear();
    if (candidate_wins(candidate, best, setting_.min_boards, setting_.along_x)) {
      best = candidate;
      state.without_gain = 0;
      // Off a strip nothing beats the fewest boards by enough to walk on.
      if (!setting_.strip && best.boards.size() <= setting_.min_boards) break;
    }
    current_ = std::move(candidate);
    state.place = std::move(*tried);
  }
  return best;
}

std::optional<std::vector<std::size_t>> OrderWalk::next_order(WalkState& at) const {
  for (; at.trial <= trials_ && at.without_gain < without_gain_bound_; ++at.trial) {
    std::vector<std::size_t> tried = at.place;
    if (at.trial == 0) return tried;
    if (!move_in_order(tried, shape_of_, current_ ? &*current_ : nullptr, item_of_, setting_.along_x, at.moves))
      continue;
    std::size_t first_change = 0;
    while (first_change < n_ && tried[first_change] == at.place[first_change]) ++first_change;
    at.work += trial_work(first_change, n_) * work_scale_;
    if (at.work > walk_work_) return std::nullopt;
    return tried;
  }
  return std::nullopt;
}

std::vector<NestPart> OrderWalk::items_in(const std::vector<std::size_t>& tried) const {
  std::vector<NestPart> items;
  items.reserve(n_);
  for (std::size_t k : tried) items.push_back(order_[k]);
  return items;
}

void OrderWalk::start_ahead(const WalkState& from) {
  if (!current_) return;
  WalkState lost = from;
  for (std::size_t k = 0; k < most_ahead_; ++k) {
    ++lost.without_gain;
    ++lost.trial;
    std::optional<std::vector<std::size_t>> tried = next_order(lost);
    if (!tried) return;
    if (k < ahead_.size()) continue;
    auto task = std::make_unique<SideTask<TrialOutcome>>(
        [this, items = items_in(*tried), memory = installed_placement_memory()] {
          const ScopedPlacementMemory same_memory(memory);
          return run_nest_pass_in_order(items, settings_, keep_outs_, pairs_, {});
        },
        fail(NestError::from_message(kThreadPanicked)));
    if (!task->on_worker()) return;  // no worker left: the task never runs
    ahead_.push_back({std::move(*tried), std::move(task)});
  }
}

OrderWalk::TrialOutcome OrderWalk::run_trial(const WalkState& state, const std::vector<std::size_t>& tried) {
  // Each trial takes its part of the steps left as if the fewest trials
  // that may still run were to, so the count reaches the end with the last.
  const std::uint32_t at_most = std::min(trials_ + 1 - state.trial, without_gain_bound_ - state.without_gain);
  const double share_of_left = left_ / static_cast<double>(at_most);
  left_ -= share_of_left;
  std::unique_ptr<SideTask<TrialOutcome>> taken;
  if (!ahead_.empty() && ahead_.front().tried == tried) {
    taken = std::move(ahead_.front().task);
    ahead_.erase(ahead_.begin());
  } else {
    ahead_.clear();
  }
  start_ahead(state);
  TrialOutcome outcome = PassResult{};
  {
    ScopedProgressShare trial_share(share_of_left, setting_.count);
    if (taken) {
      // Counted here as if it had run here.
      count_nest_pass();
      outcome = taken->result();
    } else {
      outcome = run_nest_pass_in_order(items_in(tried), settings_, keep_outs_, pairs_, {});
    }
  }
  if (!outcome) return fail(outcome.error());
  if (taken)
    if (auto reported = report_nest_progress(progress_context().done); !reported) return fail(reported.error());
  return outcome;
}

}  // namespace kolvo::nest
