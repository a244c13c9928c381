// The walk over part orders after the passes (order_walk.cpp): whole plain
// passes over orders a step away from the current one, under a fixed bound
// on their cost. Internal to nest/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "base/parallel_map.h"
#include "base/result.h"
#include "nest/nest_error.h"
#include "nest/pass.h"
#include "nest/records.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {

using ItemsOfParts = std::unordered_map<std::int32_t, std::size_t>;

// The items' mean count of corners, outlines and holes together.
double mean_corners(const std::vector<NestPart>& items);

// The plain pass's largest-first order leaves room behind on a strip, and on a
// board set the last board's parts might have fitted on the others had they
// come sooner. So the walk tries whole passes at orders a step away while they
// are no worse by its own key (strip_key_better, which counts the pile behind
// the part setting the length, so the walk gets off a level stretch); the
// answer changes only for a layout beating it by the search's comparison. A
// trial moves the item reaching furthest on the last board ahead of every item
// of its shape, or swaps two items of different shapes. Moves come from a
// fixed seed and the walk ends where its next trial would pass kOrderWalkWork,
// counted from the orders alone: the same answer on every run and processor
// count.
//
// Most trials lose, leaving the moves that follow as they were, so while one
// runs the next few (as they would come after losing trials) run on spare
// workers (never on this thread: one without a worker is dropped), each taken
// only when the walk reaches it with the same order; a winning trial drops
// those after it unseen. The answer is that of the trials run one by one.
class OrderWalk {
 public:
  struct Setting {
    std::uint32_t min_boards;
    bool along_x;
    bool strip;
    std::uint64_t count;  // the progress count's parts
    double steps;         // of the progress count, for the trials
    unsigned crew;        // the workers of this thread's crew
  };

  OrderWalk(const std::vector<NestPart>& parts, const PairTable& pairs, const SearchSettings& settings,
            const std::vector<KeepOut>& keep_outs, const Setting& setting);

  // The best of `best` and the trials' layouts.
  Result<PassResult, NestError> run(PassResult best);

 private:
  // `place` indexes `order_`. Copied, it tells which trials would come next
  // were the trials under way all worse than the current layout.
  struct WalkState {
    std::uint32_t trial = 0;
    std::vector<std::size_t> place;
    std::uint32_t without_gain = 0;
    double work = 0;  // trial_work, times the work scale, summed over the trials so far
    std::mt19937_64 moves;
  };
  using TrialOutcome = Result<PassResult, NestError>;
  struct Ahead {
    std::vector<std::size_t> tried;
    std::unique_ptr<SideTask<TrialOutcome>> task;
  };

  // The next trial's order, `at` moved on to it; none where the walk ends. The
  // first is the plain pass's own order, its layout mostly in the placement cache.
  std::optional<std::vector<std::size_t>> next_order(WalkState& at) const;

  std::vector<NestPart> items_in(const std::vector<std::size_t>& tried) const;

  // The trials after `from`'s as they would come were each to lose in turn,
  // on spare workers, beside those already ahead.
  void start_ahead(const WalkState& from);

  // The layout of the trial `tried`, taken from the worker that ran it ahead
  // or run here, with its share of the progress count.
  TrialOutcome run_trial(const WalkState& state, const std::vector<std::size_t>& tried);

  const PairTable& pairs_;
  const SearchSettings& settings_;
  const std::vector<KeepOut>& keep_outs_;
  const Setting setting_;
  const std::vector<NestPart> order_;
  const std::size_t n_;
  const ItemsOfParts item_of_;
  const std::vector<std::size_t> shape_of_;
  const std::uint32_t trials_;
  const std::uint32_t without_gain_bound_;
  double left_;
  const double work_scale_;
  double walk_work_ = 0;
  std::size_t most_ahead_ = 0;
  std::optional<PassResult> current_;
  // Declared last, so that the trials ahead are joined before what they use goes.
  std::vector<Ahead> ahead_;
};

}  // namespace kolvo::nest
