#include "nest/strip_end.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <unordered_map>

#include "base/parallel_map.h"
#include "geometry/measures.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/placement_search.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

// The cost bound; negative: kStripEndWork.
std::atomic<double> strip_end_work_override{-1.0};

double far_end(const PlacedShape& s, bool along_x) {
  double far = -std::numeric_limits<double>::infinity();
  for (const Point& p : s.footprint) far = std::fmax(far, along_x ? p.x : p.y);
  return far;
}

// How a pile is judged: how far its parts reach along the strip, then the
// sum of every part's far end (how compact it is behind the part that sets
// the length).
struct PileKey {
  double reach = 0;
  double summed = 0;
};

PileKey key_of(const std::vector<PlacedShape>& shapes, bool along_x) {
  PileKey key;
  for (const PlacedShape& s : shapes) {
    if (s.part < 0) continue;
    const double far = far_end(s, along_x);
    key.reach = std::fmax(key.reach, far);
    key.summed += far;
  }
  return key;
}

// Shorter by more than the comparisons' 0.001 mm, or as long and more compact.
bool pile_better(const PileKey& a, const PileKey& b) {
  if (a.reach < b.reach - 0.001) return true;
  if (a.reach > b.reach + 0.001) return false;
  return a.summed < b.summed - 0.001;
}

// One trial, drawn before it runs so that trials can run side by side: the
// parts to take off (indices into the pile), the order to put them back in
// and the rule that places them.
struct Trial {
  std::vector<std::size_t> off;
  PlacementRule rule = PlacementRule::Contact;
};

struct Outcome {
  bool kept = false;  // every part went back
  PileKey key;
  std::vector<PlacedShape> pile;
};

// What the trial costs to run: each part put back meets every vertex on the
// board with every vertex of its own.
double trial_cost(const Trial& trial, const std::vector<PlacedShape>& pile, double board_vertices) {
  double cost = 0;
  for (std::size_t i : trial.off) cost += static_cast<double>(pile[i].footprint.size()) * board_vertices;
  return cost;
}

// Takes off either up to kMostFew parts that reach furthest (one in three of
// them, after the first, swapped for one drawn from just behind), or every
// part reaching into a last stretch of the pile (2 to 52 % of the span of the
// parts' far ends, at most kMostStretch parts), never the whole pile; then
// orders them smaller first (into the holes the larger leave), larger first,
// or as drawn, and draws the rule that puts them back.
Trial draw_trial(const std::vector<PlacedShape>& pile, bool along_x, std::mt19937_64& draws) {
  constexpr std::size_t kMostFew = 6, kMostStretch = 60;
  constexpr double kLongestStretch = 0.5;
  std::vector<double> far(pile.size());
  for (std::size_t i = 0; i < pile.size(); ++i) far[i] = far_end(pile[i], along_x);
  std::vector<std::size_t> by_far(pile.size());
  std::iota(by_far.begin(), by_far.end(), std::size_t{0});
  std::stable_sort(by_far.begin(), by_far.end(), [&](std::size_t a, std::size_t b) { return far[a] > far[b]; });
  const double reach = far[by_far.front()];
  const double span = std::fmax(0.0, reach - far[by_far.back()]);

  Trial trial;
  std::vector<bool> taken(pile.size(), false);
  auto take = [&](std::size_t i) {
    if (taken[i]) return false;
    taken[i] = true;
    trial.off.push_back(i);
    return true;
  };
  if (draws() % 2 == 0) {
    const std::size_t count = 1 + draws() % std::min(kMostFew, pile.size() - 1);
    const std::size_t drawn_from = std::min(pile.size(), 3 * count + 3);
    for (std::size_t k = 0; trial.off.size() < count && k < pile.size(); ++k)
      if (k == 0 || draws() % 3 != 0 || !take(by_far[draws() % drawn_from])) take(by_far[k]);
  } else {
    const double stretch = span * (0.02 + kLongestStretch * static_cast<double>(draws() % 1000) / 1000.0);
    for (std::size_t k = 0; k < pile.size() - 1 && trial.off.size() < kMostStretch; ++k)
      if (k == 0 || far[by_far[k]] > reach - stretch) take(by_far[k]);
  }
  auto area_of = [&](std::size_t i) { return std::fabs(geometry::shoelace_area(pile[i].footprint)); };
  switch (draws() % 3) {
    case 0:
      std::stable_sort(trial.off.begin(), trial.off.end(), [&](auto a, auto b) { return area_of(a) < area_of(b); });
      break;
    case 1:
      std::stable_sort(trial.off.begin(), trial.off.end(), [&](auto a, auto b) { return area_of(a) > area_of(b); });
      break;
    default:
      for (std::size_t i = trial.off.size(); i > 1; --i) std::swap(trial.off[i - 1], trial.off[draws() % i]);
      break;
  }
  trial.rule = draws() % 2 == 0 ? PlacementRule::Reach : PlacementRule::Contact;
  return trial;
}

Result<Outcome, NestError> run_trial(const Trial& trial, const std::vector<PlacedShape>& pile,
                                     const std::unordered_map<std::int32_t, const NestPart*>& part_of,
                                     const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                     bool along_x) {
  BoardWork board = open_board(keep_outs);
  std::vector<bool> taken(pile.size(), false);
  for (std::size_t i : trial.off) taken[i] = true;
  std::vector<PlacedShape> rest;
  for (std::size_t i = 0; i < pile.size(); ++i)
    if (!taken[i]) rest.push_back(pile[i].clone());
  commit_to_board(board, rest);
  Outcome out;
  for (std::size_t i : trial.off) {
    KOLVO_TRY(std::optional<PlacedShape> place,
              search_placement(*part_of.at(pile[i].part), board.obstacles(), settings, nullptr, 0, trial.rule));
    if (!place) return out;
    commit_to_board(board, {std::move(*place)});
  }
  out.kept = true;
  out.key = key_of(board.placed, along_x);
  for (PlacedShape& s : board.placed)
    if (s.part >= 0) out.pile.push_back(std::move(s));
  return out;
}

}  // namespace

std::optional<double> set_strip_end_work_override(std::optional<double> work) {
  const double before = strip_end_work_override.exchange(work && *work >= 0 ? *work : -1.0, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<double>(before);
}

Result<PassResult, NestError> pack_strip_end(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps) {
  if (best.boards.size() != 1) return best;
  const bool along_x = !(settings.area_length > settings.area_width);
  std::unordered_map<std::int32_t, const NestPart*> part_of;
  for (const NestPart& p : request_parts) part_of.emplace(p.id, &p);

  // The pile without its keep-outs, which open_board puts back.
  std::vector<PlacedShape> pile;
  double board_vertices = 0;
  for (const PlacedShape& s : best.boards.front()) {
    board_vertices += static_cast<double>(s.footprint.size());
    if (s.part >= 0 && part_of.contains(s.part)) pile.push_back(s.clone());
  }
  if (pile.size() < 2) return best;

  const double set_work = strip_end_work_override.load(std::memory_order_relaxed);
  const double work_bound = set_work < 0 ? kStripEndWork : set_work;
  std::mt19937_64 draws(0x7374726970ULL + pile.size());
  PileKey current = key_of(pile, along_x);
  const PileKey first = current;
  double work = 0;
  double left = steps;
  unsigned without_gain = 0;
  bool bound_reached = false;
  while (!bound_reached && without_gain < kStripEndTrialsWithoutGain) {
    // A batch of trials from the same pile, drawn in order and run side by
    // side; the first best of them is kept. The batch's size is fixed, so
    // the answer does not depend on how many run at once.
    std::vector<Trial> batch;
    while (batch.size() < kStripEndBatch) {
      Trial trial = draw_trial(pile, along_x, draws);
      const double cost = trial_cost(trial, pile, board_vertices);
      if (work + cost > work_bound) {
        bound_reached = true;
        break;
      }
      work += cost;
      batch.push_back(std::move(trial));
    }
    if (batch.empty()) break;
    const unsigned at_most = (kStripEndTrialsWithoutGain - without_gain + kStripEndBatch - 1) / kStripEndBatch;
    const double share = left / static_cast<double>(at_most);
    left -= share;
    ScopedProgressShare batch_share(share, 1);
    auto outcomes = parallel_map(std::span<Trial>(batch), nest_processor_count(), [&](Trial& trial) {
      return run_trial(trial, pile, part_of, settings, keep_outs, along_x);
    });
    if (!outcomes) return fail(NestError::from_message(outcomes.error().message));
    // The best of the batch; a pile no worse than the current one is taken
    // too (the walk moves on along a level stretch), though only a better
    // one counts as a gain.
    std::optional<std::size_t> winner;
    for (std::size_t i = 0; i < outcomes->size(); ++i) {
      const auto& o = (*outcomes)[i];
      if (!o) return fail(o.error());
      if (!o->kept) continue;
      if (winner ? pile_better(o->key, (*outcomes)[*winner]->key) : !pile_better(current, o->key)) winner = i;
    }
    KOLVO_TRY_STATUS(count_progress(1));
    without_gain += static_cast<unsigned>(batch.size());
    if (!winner) continue;
    if (pile_better((*outcomes)[*winner]->key, current)) without_gain = 0;
    current = (*outcomes)[*winner]->key;
    pile = std::move((*outcomes)[*winner]->pile);
  }
  if (!(current.reach < first.reach - 0.001)) return best;
  std::vector<PlacedShape> board;
  for (const PlacedShape& s : best.boards.front())
    if (s.part < 0 || !part_of.contains(s.part)) board.push_back(s.clone());
  for (PlacedShape& s : pile) board.push_back(std::move(s));
  best.boards.front() = std::move(board);
  return best;
}

}  // namespace kolvo::nest
