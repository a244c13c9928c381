// The search's passes before the order walk, as the class PassSearch runs
// them: which plans run ahead and on which thread, and how the outcomes are
// taken in one fixed order whatever ran where.
#include "nest/pass_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/arrays.h"
#include "nest/progress.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_cache.h"
#include "nest/search/shape_search.h"
#include "nest/search/worker_pool.h"
#include "nest/search_rules.h"
#include "nest/similar_blocks.h"

namespace kolvo::nest {
namespace {

// The side passes' wait in microseconds; negative: kSideStartDelay.
std::atomic<std::int64_t> side_start_delay_override{-1};

std::chrono::microseconds side_start_delay() {
  const std::int64_t set = side_start_delay_override.load(std::memory_order_relaxed);
  return set < 0 ? kSideStartDelay : std::chrono::microseconds{set};
}

// The tests' watch over the passes' layouts; watched says whether there is one.
PassWatch pass_watch;
std::atomic<bool> pass_watched{false};

void watch_pass(SearchPass pass, const PassResult& layout) {
  if (pass_watched.load(std::memory_order_acquire)) pass_watch(pass, layout);
}

using ArrayOutcome = Result<std::optional<PassResult>, NestError>;

// Whether any part id the item stands for is among the ids.
bool touches(const NestPart& item, const PairTable& pairs, const std::set<std::int32_t>& ids) {
  const auto pair = pairs.find(item.id);
  if (pair == pairs.end()) return ids.contains(item.id);
  return ids.contains(pair->second.first.id) || ids.contains(pair->second.second.id);
}

// Of the parts' groups (group_identical_parts), those of three or more
// identical items, those with parts on the last board first (in their
// order), the rest by size, largest first.
std::vector<const std::vector<NestPart>*> retry_groups(const std::vector<std::vector<NestPart>>& groups,
                                                       const PairTable& pairs, const PassResult& best) {
  std::set<std::int32_t> last;
  if (!best.boards.empty())
    for (const PlacedShape& s : best.boards.back()) last.insert(s.part);
  std::vector<const std::vector<NestPart>*> first, rest;
  for (const std::vector<NestPart>& group : groups) {
    if (group.size() < 3) continue;
    const bool on_last = std::any_of(group.begin(), group.end(),
                                     [&](const NestPart& m) { return touches(m, pairs, last); });
    (on_last ? first : rest).push_back(&group);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// The share of the search's steps a cheap first pass counts (run_cheap_pass).
constexpr double kCheapPassShare = 0.1;

struct PlannedPass {
  std::int32_t group = 0;  // the id of the group's first part
  ArrayPlan plan;
  friend bool operator==(const PlannedPass&, const PlannedPass&) = default;
};

// The plan passes to try, in order: each group's plans while the budget lasts.
std::vector<PlannedPass> planned_passes(const std::vector<const std::vector<NestPart>*>& groups) {
  std::vector<PlannedPass> out;
  for (const std::vector<NestPart>* group : groups) {
    const auto budget = static_cast<std::uint32_t>(kMaxPlanPasses - out.size());
    for (const ArrayPlan& plan : array_plans(static_cast<std::uint32_t>(group->size()), budget))
      out.push_back({group->front().id, plan});
    if (out.size() >= kMaxPlanPasses) break;
  }
  return out;
}

// A thread context that reports nothing, for a pass whose progress the caller
// counts for it; the thread's own context comes back when the scope ends.
class QuietProgress {
 public:
  QuietProgress() : saved_(exchange_progress_context({})) {}
  ~QuietProgress() { exchange_progress_context(std::move(saved_)); }
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;

 private:
  NestProgressContext saved_;
};

// Plan passes run ahead of the loop that takes them, each by the one thread
// that claims it: slots of plans in the order they are wanted, open (to be
// claimed), running or done. Claims follow the latest guess of the order.
class PlanSlots {
 public:
  struct Claim {
    std::size_t slot;
    PlannedPass plan;
  };

  // The plans wanted, in order: other plans' open slots are dropped, claimed
  // ones stay (their outcome may still be wanted), new plans get open slots.
  void guess(const std::vector<PlannedPass>& plans) {
    std::lock_guard lock(mutex_);
    open_.clear();
    for (const PlannedPass& plan : plans) {
      const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
      if (found != slots_.end()) {
        if (found->state == State::open) open_.push_back(static_cast<std::size_t>(found - slots_.begin()));
        continue;
      }
      open_.push_back(slots_.size());
      slots_.push_back({plan, State::open, std::nullopt});
    }
  }

  // The same, where nothing was guessed before.
  void guess_first(const std::vector<PlannedPass>& plans) {
    {
      std::lock_guard lock(mutex_);
      if (!slots_.empty()) return;
    }
    guess(plans);
  }

  std::size_t open_count() {
    std::lock_guard lock(mutex_);
    return closed_ ? 0 : open_.size();
  }

  // The first plan of the guess still open, now running; none once closed.
  std::optional<Claim> claim() { return claim_if([](const PlannedPass&) { return true; }); }
  // The first open one of these plans.
  std::optional<Claim> claim_among(std::span<const PlannedPass> among) {
    return claim_if([&](const PlannedPass& plan) { return std::find(among.begin(), among.end(), plan) != among.end(); });
  }

  // Keeps the plan from claims when its slot is open: false where a claim
  // already runs it or has ended, so that its outcome is to be taken.
  bool keep_for_caller(const PlannedPass& plan) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
    if (found == slots_.end() || found->state == State::taken) return true;
    if (found->state != State::open) return false;
    std::erase(open_, static_cast<std::size_t>(found - slots_.begin()));
    found->state = State::taken;
    return true;
  }

  // Whether the plan's slot is claimed and its outcome not yet there.
  bool running(const PlannedPass& plan) {
    std::lock_guard lock(mutex_);
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& s) { return s.plan == plan && s.state == State::running; });
  }

  void finish(std::size_t slot, ArrayOutcome outcome) {
    {
      std::lock_guard lock(mutex_);
      slots_[slot].outcome = std::move(outcome);
      slots_[slot].state = State::done;
    }
    ended_.notify_all();
  }

  // The plan's outcome once its claim has ended; none where it has no slot
  // or its slot is still open (then closed to claims: the caller runs it).
  std::optional<ArrayOutcome> take(const PlannedPass& plan) {
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
    if (found == slots_.end() || found->state == State::taken) return std::nullopt;
    if (found->state == State::open) {
      std::erase(open_, static_cast<std::size_t>(found - slots_.begin()));
      found->state = State::taken;
      return std::nullopt;
    }
    const std::size_t slot = static_cast<std::size_t>(found - slots_.begin());
    ended_.wait(lock, [&] { return slots_[slot].state == State::done; });
    slots_[slot].state = State::taken;
    return std::move(slots_[slot].outcome);
  }

  // No more claims; the claims under way still finish.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  template <class Wanted>
  std::optional<Claim> claim_if(const Wanted& wanted) {
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    const auto next = std::find_if(open_.begin(), open_.end(), [&](std::size_t slot) { return wanted(slots_[slot].plan); });
    if (next == open_.end()) return std::nullopt;
    const std::size_t slot = *next;
    open_.erase(next);
    slots_[slot].state = State::running;
    return Claim{slot, slots_[slot].plan};
  }

  enum class State : std::uint8_t { open, running, done, taken };
  struct Slot {
    PlannedPass plan;
    State state;
    std::optional<ArrayOutcome> outcome;
  };
  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<Slot> slots_;  // guarded by mutex_
  std::vector<std::size_t> open_;  // guarded: the open slots in the order wanted
  bool closed_ = false;  // guarded
};

// Installs a token on this thread for an object's life; the thread's token
// before it comes back when the object goes, on every way out.
class TokenForScope {
 public:
  explicit TokenForScope(const CancelToken& token) : restore_(current_cancel_token()) { set_current_token(token); }

 private:
  RestoreTokenOnUnwind restore_;
};

// When the work beside the plain pass may begin. It only counts where the
// plain pass does not settle the search, and a small nest's plain pass mostly
// ends first: side passes would build their own shapes on processors its crew
// could use. So in a nest of a few items they wait until the plain pass can no
// longer settle (a board more than the fewest, or a part left out), ends
// unsettled, or has run kSideStartDelay; or until dropped. What they find
// never depends on when they began.
class SideStart {
 public:
  // Lets the waiting work begin (go) or end unbegun; the first call holds.
  void open(bool go) {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::waiting) return;
      state_ = go ? State::go : State::dropped;
    }
    opened_.notify_all();
  }
  // Whether the work is to run: false once it was dropped. Waits at most
  // `most`, then runs.
  bool wait(std::chrono::microseconds most) {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, most, [&] { return state_ != State::waiting; });
    return state_ != State::dropped;
  }

 private:
  enum class State : std::uint8_t { waiting, go, dropped };
  std::mutex mutex_;
  std::condition_variable opened_;
  State state_ = State::waiting;  // guarded by mutex_
};

}  // namespace

bool strip_area(const SearchSettings& settings, std::size_t items) {
  const bool along_x = !(settings.area_length > settings.area_width);
  const double long_side = along_x ? settings.area_width : settings.area_length;
  const double short_side = along_x ? settings.area_length : settings.area_width;
  return long_side >= kStripAspect * short_side && items >= 2;
}

Result<void, NestError> put_back_outlines(PassResult& layout, const std::vector<NestPart>& parts,
                                          const std::set<std::int32_t>& stood_in) {
  std::unordered_map<std::int32_t, const NestPart*> part_of;
  for (const NestPart& part : parts) part_of.emplace(part.id, &part);
  for (std::vector<PlacedShape>& board : layout.boards)
    for (PlacedShape& placed : board) {
      if (!stood_in.contains(placed.part)) continue;
      KOLVO_TRY(placed.footprint, placed_outline(*part_of.at(placed.part), placed.turns, placed.position));
      placed.outline = placed.footprint;
      placed.core_source.reset();  // the box's core, not the outline's
    }
  return {};
}

namespace {

// The passes before any order search, in four steps: the array pass and the
// similar-blocks pass start beside this thread; the plain pass runs here; the
// side passes' layouts are taken, with plans run here while the blocks' pass
// runs; and the plans' loop runs to its stop.
//
// A plan's pass depends on its plan alone; the layouts only decide the plans'
// order. So the plans the known layouts would try first are run ahead by any
// free thread (spare workers, and this thread while it would only wait). The
// plan loop takes an outcome run ahead only for a plan it names itself, in
// its own order up to its own stop; the others are dropped unseen. The answer
// is the one of the passes run one by one.
//
// Members are declared in the order they must go: the side tasks are stopped
// (all under one token, a child of the caller's, so one cancel stops them and
// the joins wait for the slowest, not each in turn), then joined, then the
// runners, and only then the slots and layouts they use.
class PassSearch {
 public:
  PassSearch(const std::vector<NestPart>& request_parts, const std::vector<NestPart>& parts, const PairTable& pairs,
             const SearchSettings& settings, const std::vector<KeepOut>& keep_outs, std::uint32_t min_boards,
             double min_fill, double steps)
      : request_parts_(request_parts),
        parts_(parts),
        pairs_(pairs),
        settings_(settings),
        keep_outs_(keep_outs),
        min_boards_(min_boards),
        along_x_(!(settings.area_length > settings.area_width)),
        count_(request_parts.size()),
        left_(steps),
        memory_(installed_placement_memory()),
        token_(side_work_),
        identical_(group_identical_parts(parts, settings.in_hole_clearance)),
        side_start_delay_(parts.size() <= kSmallNestItems ? side_start_delay() : std::chrono::microseconds{0}),
        alone_(nest_processor_count() <= 1),
        late_sides_(min_fill > kLateSideFill),
        large_(parts.size() > kLargeNestItems),
        runners_spare_((nest_processor_count() - 1 -
                        std::min<std::size_t>(nest_processor_count() - 1, placement_crew_wanted(parts))) /
                       2) {}

  Result<PassResult, NestError> run() {
    KOLVO_TRY(const bool cheap, run_cheap_pass());
    if (cheap) return std::move(best_);
    // The plain pass is the one every answer waits for: its crew takes its
    // workers before the side passes take theirs from what is left.
    if (!alone_)
      if (PlacementCrew* crew = installed_placement_crew()) crew->workers();
    start_side_passes();
    KOLVO_TRY(const bool settled, run_plain_pass());
    if (settled) return std::move(best_);
    take_side_passes();
    watch_side_passes();
    if (!blocks_) return fail(blocks_.error());
    if (*blocks_) best_ = better_result(std::move(**blocks_), std::move(best_), min_boards_, along_x_);
    if (!arrays_) return fail(arrays_.error());
    if (*arrays_) best_ = better_result(std::move(**arrays_), std::move(best_), min_boards_, along_x_);
    if (best_.boards.size() <= min_boards_) return std::move(best_);
    return run_plan_loop();
  }

 private:
  // What becomes of the blocks' pass's worker once the pass has ended: the
  // first to come holds, its worker going on to plans or this thread dropping
  // the pass, so no plan a worker runs is stopped by the drop.
  enum : int { blocks_running, blocks_to_plans, blocks_dropped };

  // The threads running plans ahead; they end once no plan is left to claim,
  // and are stopped and joined (before the slots go) when the search ends.
  struct Runner {
    std::shared_ptr<std::atomic<bool>> ended;
    std::unique_ptr<SideTask<bool>> task;
  };
  struct Runners {
    PlanSlots& slots;
    std::vector<Runner> list;
    ~Runners() {
      slots.close();
      list.clear();
    }
  };
  struct SetOnExit {
    std::atomic<bool>& flag;
    ~SetOnExit() { flag.store(true, std::memory_order_release); }
  };
  // No claims once the search ends, so that the side workers stop at their
  // plans under way.
  struct CloseSlots {
    PlanSlots& slots;
    ~CloseSlots() { slots.close(); }
  };
  // Goes before the tasks it stops, whose joins follow. This thread's idle crew
  // lets its workers go too, so their ends overlap those joins.
  struct CancelOnExit {
    const CancelToken& token;
    SideStart& start;
    PassBound& bound;
    ~CancelOnExit() {
      token.cancel();
      start.open(false);
      bound.close();  // a pass waiting for a layout to be noted goes on, to its cancel
      if (PlacementCrew* crew = installed_placement_crew()) crew->let_go();
    }
  };

  // The plans the layouts so far would try first: the first batch, and once
  // the plain pass has ended the batch after it too, but for a large nest
  // (kLargeNestItems), where a plan the loop never looks at costs much.
  std::size_t ahead() const { return large_ ? kPlanPassesWithoutGain : 2 * kPlanPassesWithoutGain; }

  // Every pass counts each part once; the caller counts the search as one
  // step a part, so each pass gets its share of those steps.
  double share(double fraction) {
    const double s = left_ * fraction;
    left_ -= s;
    return s;
  }

  // The layouts every plan's outcome will be compared with, or better ones: the
  // plain and array passes' (taken into the best before the plan loop) and the
  // loop's best. A plan's pass stops once it cannot beat them, its outcome then
  // none, which the loop counts as a plan without gain, as it would the whole
  // pass: the layout is the same whenever, and on whatever thread, noted.
  void note_bound(const PassResult& layout) {
    if (layout.unplaced.empty()) plan_bound_.note(layout.boards.size(), layout.grouped);
  }

  ArrayOutcome plan_pass(const PlannedPass& planned, bool counted) {
    const ScopedPlacementMemory same_memory(memory_);
    // A pass run ahead is counted here once its outcome is taken.
    std::optional<QuietProgress> quiet;
    if (!counted || std::this_thread::get_id() != here_) quiet.emplace();
    const ScopedPassBound bound(plan_bound_);
    ArrayOutcome outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {{planned.group, planned.plan}});
    if (outcome && bound.stopped()) return std::optional<PassResult>{};
    return outcome;
  }

  // On a worker: the open plans, one after another, until none is left. One
  // crew of one worker serves every plan taken, so no threads start per plan;
  // plans side by side gain more from the workers than wider crews. A worker
  // that kept a crew from its own pass keeps it.
  void run_claims() {
    if (!side_start_.wait(side_start_delay_)) return;
    std::optional<ScopedPlacementCrew> crew;
    if (installed_placement_crew() == nullptr) crew.emplace(std::min<std::size_t>(1, placement_crew_wanted(parts_)));
    while (std::optional<PlanSlots::Claim> claim = slots_.claim()) {
      ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
      try {
        outcome = plan_pass(claim->plan, false);
      } catch (...) {
        parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
      }
      slots_.finish(claim->slot, std::move(outcome));
    }
  }

  // Runners while the budget has workers to spare, up to `most` and one per
  // unclaimed plan; the workers left go to their crews, as a batch's plans are
  // wanted soonest.
  void start_runners(std::size_t most) {
    if (alone_) return;
    // Runners that found nothing left to claim give their workers back.
    std::erase_if(runners_.list, [](const Runner& r) { return r.ended->load(std::memory_order_acquire); });
    const std::size_t open = slots_.open_count();
    for (std::size_t started = 0; started < open && runners_.list.size() < most; ++started) {
      auto ended = std::make_shared<std::atomic<bool>>(false);
      auto task = std::make_unique<SideTask<bool>>(
          [this, ended] {
            run_claims();
            ended->store(true, std::memory_order_release);
            return true;
          },
          false);
      if (!task->on_worker()) return;  // no worker left: the task never runs
      runners_.list.push_back({std::move(ended), std::move(task)});
    }
  }

  std::vector<PlannedPass> guess_plans(const PassResult& so_far, std::size_t ahead, std::size_t most) {
    std::vector<PlannedPass> guessed = planned_passes(retry_groups(identical_, pairs_, so_far));
    if (guessed.size() > ahead) guessed.resize(ahead);
    slots_.guess(guessed);
    start_runners(most);
    return guessed;
  }

  // Side tasks whose work has ended, plans included, give their workers back
  // to the budget for the plan loop's runners.
  void release_ended_side_tasks() {
    if (second_ && arrays_worker_done_.load(std::memory_order_acquire)) second_.reset();
    if (similar_ && blocks_worker_done_.load(std::memory_order_acquire)) similar_.reset();
  }

  // The first array pass, on a worker: its outcome is handed over, then the
  // worker runs plans, those its own layout would try first until this thread
  // guesses. In a large nest it guesses none: the plans follow the layout the
  // search keeps, seldom the array pass's, and a plan's pass there is long.
  ArrayOutcome array_pass_task() {
    const SetOnExit done{arrays_worker_done_};
    const ScopedPlacementMemory same_memory(memory_);
    if (std::this_thread::get_id() == here_) {
      ArrayOutcome outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {});
      if (outcome && *outcome) note_bound(**outcome);
      return outcome;
    }
    if (!side_start_.wait(side_start_delay_)) {
      arrays_handed_.set_value(std::optional<PassResult>{});
      return std::optional<PassResult>{};
    }
    // One crew serves the pass and the plans after it, so its worker does not
    // start twice (a thread may take a millisecond to come up on a busy
    // machine); where the pass's crew is wider than a plan's, plans get theirs.
    const std::size_t pass_wanted = placement_crew_wanted(parts_);
    std::optional<ScopedPlacementCrew> crew;
    crew.emplace(pass_wanted);
    ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
    try {
      outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {});
      if (outcome && *outcome) note_bound(**outcome);
    } catch (...) {
      parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
    // Handed over whatever happens: the nest's thread waits for it. A layout on
    // the fewest boards leaves the plans little chance to run, and their passes
    // would only slow the ones under way.
    std::vector<PlannedPass> guessed;
    try {
      if (!large_ && outcome && *outcome && (**outcome).boards.size() > min_boards_)
        guessed = planned_passes(retry_groups(identical_, pairs_, **outcome));
    } catch (...) {
      guessed.clear();
    }
    arrays_handed_.set_value(std::move(outcome));
    if (guessed.size() > kPlanPassesWithoutGain) guessed.resize(kPlanPassesWithoutGain);
    if (!guessed.empty()) slots_.guess_first(guessed);
    if (pass_wanted > 1) crew.reset();
    run_claims();
    return std::optional<PassResult>{};
  }

  // The blocks' pass, on a worker: handed over the same way, the worker then
  // runs this thread's guessed plans still open; it guesses none, as its layout
  // seldom wins.
  ArrayOutcome blocks_pass_task() {
    const SetOnExit done{blocks_worker_done_};
    const ScopedPlacementMemory same_memory(memory_);
    auto pass = [&]() -> ArrayOutcome {
      KOLVO_TRY(SimilarBlocks made, make_similar_blocks(parts_, settings_));
      if (made.blocks.empty()) return std::optional<PassResult>{};
      // A block left out leaves its parts out, so the pass can beat no layout
      // that places every part, as the plain pass's mostly does: it waits for
      // the plain pass's outcome and stops once a layout with every part placed
      // is noted (none, as it would have lost to it).
      const ScopedUnplacedStop stop(plan_bound_);
      KOLVO_TRY(PassResult blocks_pass, run_nest_pass(made.items, settings_, keep_outs_, pairs_, made.blocks));
      if (stop.stopped()) return std::optional<PassResult>{};
      return std::optional<PassResult>{std::move(blocks_pass)};
    };
    if (std::this_thread::get_id() == here_) return pass();
    if (!side_start_.wait(side_start_delay_)) {
      blocks_handed_.set_value(std::optional<PassResult>{});
      blocks_ended_.store(true, std::memory_order_release);
      return std::optional<PassResult>{};
    }
    // The blocks' packing and pass often end after the plain pass: a spare
    // worker searches their placements' second orientation beside this thread
    // (where it runs on this thread, that crew is kept), then serves plans.
    const ScopedPlacementCrew crew(1);
    ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
    try {
      outcome = pass();
    } catch (...) {
      parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
    // Handed over whatever happens: the nest's thread may wait for it.
    blocks_handed_.set_value(std::move(outcome));
    blocks_ended_.store(true, std::memory_order_release);
    int running = blocks_running;
    if (blocks_after_.compare_exchange_strong(running, blocks_to_plans)) run_claims();
    return std::optional<PassResult>{};
  }

  // Step one: the first array pass and the similar-blocks pass beside the plain
  // one, without progress on their workers; with no worker to spare a task runs
  // after the plain pass, on this thread, counting its progress here.
  void start_side_passes() {
    // Alone, both run after the plain pass, on this thread, as they would
    // where the budget has no worker to spare, and no plan runs ahead.
    const SideWorker where = alone_ ? SideWorker::here : SideWorker::spare;
    second_.emplace([this] { return array_pass_task(); }, fail(NestError::from_message(kThreadPanicked)), where);
    arrays_beside_ = second_->on_worker();
    similar_.emplace([this] { return blocks_pass_task(); }, fail(NestError::from_message(kThreadPanicked)), where);
    blocks_beside_ = similar_->on_worker();
    if (alone_) return;
    // Before the plain pass no layout tells which groups reach the last
    // board, so the plans start before it only where one group has plans,
    // and only on spare workers.
    if (!large_ && retry_groups(identical_, pairs_, PassResult{}).size() == 1)
      guess_plans(PassResult{}, kPlanPassesWithoutGain, kPlanPassesWithoutGain);
  }

  // Between the plain pass's items: a side pass that found no spare worker at
  // the start (other work held the budget: an edit's answer is worked out side
  // by side while its nest starts) starts on one as soon as one frees. Run after
  // the plain pass on this thread, it would add its whole time to the nest's;
  // the crew, which tops up at its own runs, hands only long items on. Only
  // where the plain pass seldom settles the search (kLateSideFill).
  void start_late_side_passes() {
    if (alone_ || !late_sides_ || (arrays_beside_ && blocks_beside_)) return;
    if (!arrays_beside_) arrays_beside_ = second_->start_if_spare();
    if (!blocks_beside_) blocks_beside_ = similar_->start_if_spare();
  }

  // Step zero, before any thread starts: where box stand-ins (box_stand_in)
  // hold most of the nest's corners, a plain pass with the stand-ins, taken
  // (true outlines put back) only where it settles the search as the plain pass
  // would: every part placed on the fewest boards. Otherwise nothing of it is
  // kept.
  Result<bool, NestError> run_cheap_pass() {
    if (strip_area(settings_, parts_.size())) return false;
    std::vector<NestPart> items = parts_;
    std::set<std::int32_t> stood_in;
    std::size_t corners = 0, saved = 0;
    OutlineAreaBound bounds(settings_.spacing / 2);
    // A part that came as its box already (reach_box_stand_in) counts its saved
    // outline's corners: such a nest too is settled here, if at all,
    // workerless.
    std::unordered_map<std::int32_t, std::size_t> asked;
    for (const NestPart& part : request_parts_) asked.emplace(part.id, part.outline->size());
    for (NestPart& item : items) {
      const auto as_asked = asked.find(item.id);
      const std::size_t own = std::max(as_asked == asked.end() ? std::size_t{0} : as_asked->second, item.outline->size());
      corners += own;
      saved += own - item.outline->size();
      if (std::optional<NestPart> box = box_stand_in(item, settings_.spacing, bounds)) {
        saved += item.outline->size() - box->outline->size();
        stood_in.insert(item.id);
        item = std::move(*box);
      }
    }
    if (!(4 * saved >= 3 * corners)) return false;
    Result<PassResult, NestError> cheap = PassResult{};
    {
      // On this thread alone: the stand-ins' searches are short, and a nest
      // this pass settles then starts no worker at all.
      const ScopedPlacementCrew alone(0);
      ScopedProgressShare cheap_share(share(kCheapPassShare), count_);
      cheap = run_nest_pass(items, settings_, keep_outs_, pairs_, {});
    }
    if (!cheap) return fail(cheap.error());
    if (!(cheap->unplaced.empty() && cheap->boards.size() <= min_boards_)) return false;
    KOLVO_TRY_STATUS(put_back_outlines(*cheap, parts_, stood_in));
    best_ = std::move(*cheap);
    watch_pass(SearchPass::plain, best_);
    return true;
  }

  // Step two: the plain pass; true where it settles the search. When it reached
  // the fewest boards alone, both side passes are abandoned unseen, so the
  // layout does not depend on how far either got.
  Result<bool, NestError> run_plain_pass() {
    Result<PassResult, NestError> plain = PassResult{};
    {
      ScopedProgressShare plain_share(share(arrays_beside_ ? 0.5 : 0.35), count_);
      const ScopedBoardsWatch watch(
          min_boards_, [this] { side_start_.open(true); }, [this] { start_late_side_passes(); });
      plain = run_nest_pass(parts_, settings_, keep_outs_, pairs_, {});
    }
    if (!plain) return fail(plain.error());
    best_ = std::move(*plain);
    watch_pass(SearchPass::plain, best_);
    note_bound(best_);
    // Nothing beats every part placed on the fewest boards the area allows by
    // more than the comparison's tie-breaks, not worth a second whole pass.
    if (!(best_.unplaced.empty() && best_.boards.size() <= min_boards_)) {
      side_start_.open(true);
      return false;
    }
    // Both stopped at once, then joined; work still waiting never begins.
    side_start_.open(false);
    side_work_.cancel();
    slots_.close();
    second_->abandon();
    similar_->abandon();
    return true;
  }

  // Step three: the array pass's layout, then the blocks' pass's, looked at
  // only when the plain pass took more than one board. While the blocks' pass
  // runs on, this thread runs plans beside the runners (where the pass is this
  // thread's own, the runners alone do).
  void take_side_passes() {
    // The plain pass has noted its layout where it placed every part; a
    // pass waiting for that note waits no longer.
    plan_bound_.close();
    {
      ScopedProgressShare arrays_share(arrays_beside_ ? 0.0 : share(0.25), count_);
      if (arrays_beside_) release_crew_until(arrays_ready_);
      arrays_ = arrays_beside_ ? arrays_ready_.get() : second_->result();
    }
    const bool blocks_wanted = best_.boards.size() > 1;
    if (blocks_ended_.load(std::memory_order_acquire) || !blocks_wanted) return take_blocks(blocks_wanted);
    const PassResult& so_far =
        arrays_ && *arrays_ && candidate_wins(**arrays_, best_, min_boards_, along_x_) ? **arrays_ : best_;
    const std::vector<PlannedPass> guessed =
        guess_plans(so_far, ahead(), blocks_beside_ ? kPlanPassesWithoutGain - 1 : kPlanPassesWithoutGain);
    // Of the first batch only: a plan after it may not be wanted, and would
    // hold this thread past the blocks' end.
    const std::span<const PlannedPass> first_batch(guessed.data(),
                                                   std::min<std::size_t>(guessed.size(), kPlanPassesWithoutGain));
    while (blocks_beside_ && !blocks_ended_.load(std::memory_order_acquire)) {
      std::optional<PlanSlots::Claim> claim = slots_.claim_among(first_batch);
      if (!claim) break;
      slots_.finish(claim->slot, plan_pass(claim->plan, false));
    }
    take_blocks(blocks_wanted);
  }

  // Where this thread would only wait for a side pass, its crew gives its
  // workers back for that pass's crew to take up (a short crew grows at its
  // next placement); this thread's next pass takes new ones.
  void release_crew_until(const std::future<ArrayOutcome>& outcome) {
    if (outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    if (PlacementCrew* crew = installed_placement_crew()) crew->release();
  }

  // The side passes' layouts, as run() compares them.
  void watch_side_passes() const {
    if (blocks_ && *blocks_) watch_pass(SearchPass::blocks, **blocks_);
    if (arrays_ && *arrays_) watch_pass(SearchPass::arrays, **arrays_);
  }

  // The blocks' pass's outcome, or the pass dropped where it is not wanted.
  void take_blocks(bool wanted) {
    if (!wanted) {
      int running = blocks_running;
      if (!blocks_beside_ || blocks_after_.compare_exchange_strong(running, blocks_dropped)) similar_->abandon();
      return;
    }
    if (blocks_beside_) {
      release_crew_until(blocks_ready_);
      blocks_ = blocks_ready_.get();
      return;
    }
    ScopedProgressShare blocks_share(share(0.2), count_);
    blocks_ = similar_->result();
  }

  // Step four. The plans' passes are independent: of each batch that may still
  // run before the stop, and of the batch after, a plan claimed ahead is taken
  // from whichever thread ran it; the others run here or on spare workers, and
  // the outcomes are taken in the plans' order as if run one by one, so the
  // layout is the same on any number of processors. A plan after the stop is
  // never looked at.
  Result<PassResult, NestError> run_plan_loop() {
    note_bound(best_);
    const std::vector<PlannedPass> plans = planned_passes(retry_groups(identical_, pairs_, best_));
    std::uint32_t without_gain = 0;
    for (std::size_t i = 0; i < plans.size();) {
      const std::size_t batch = std::min<std::size_t>(plans.size() - i, kPlanPassesWithoutGain - without_gain);
      // The plans from here on that may come soon replace the guesses; the
      // first, if still open, is this thread's own, and runners take the rest.
      slots_.guess({plans.begin() + static_cast<std::ptrdiff_t>(i),
                    plans.begin() + static_cast<std::ptrdiff_t>(std::min(plans.size(), i + std::max(batch, ahead())))});
      const bool first_here = slots_.keep_for_caller(plans[i]);
      release_ended_side_tasks();
      start_runners(large_ ? batch - 1 : std::max(batch - 1, runners_spare_));
      for (std::size_t k = 0; k < batch; ++k, ++i) {
        KOLVO_TRY(std::optional<PassResult> planned,
                  take_plan(plans, i, batch - k - 1, k == 0 && first_here, without_gain));
        const bool gains = planned && candidate_wins(*planned, best_, min_boards_, along_x_);
        if (gains) {
          best_ = std::move(*planned);
          note_bound(best_);
        }
        if (best_.boards.size() <= min_boards_) return std::move(best_);
        // Plans tried in a row without a better layout rarely lead to one.
        without_gain = gains ? 0 : without_gain + 1;
        if (without_gain >= kPlanPassesWithoutGain) return std::move(best_);
      }
    }
    return std::move(best_);
  }

  // The outcome of plan `i`, with `rest` plans of its batch after it: run here
  // when `here_now`, else taken from its claimer (this thread meanwhile running
  // the batch's open plans after it), or run here where nobody claimed it.
  ArrayOutcome take_plan(const std::vector<PlannedPass>& plans, std::size_t i, std::size_t rest,
                         bool here_now, std::uint32_t without_gain) {
    // Each pass takes its share of the steps left as if the fewest passes that
    // may still run were to, so the count reaches the end with the last pass.
    const std::size_t at_most = std::min<std::size_t>(plans.size() - i, kPlanPassesWithoutGain - without_gain);
    ArrayOutcome planned = std::optional<PassResult>{};
    {
      ScopedProgressShare plan_share(share(1.0 / static_cast<double>(at_most)), count_);
      const std::span<const PlannedPass> after(plans.data() + i + 1, rest);
      while (!here_now && slots_.running(plans[i]))
        if (std::optional<PlanSlots::Claim> claim = slots_.claim_among(after))
          slots_.finish(claim->slot, plan_pass(claim->plan, false));
        else
          break;
      std::optional<ArrayOutcome> ahead = here_now ? std::nullopt : slots_.take(plans[i]);
      planned = ahead ? std::move(*ahead) : plan_pass(plans[i], true);
    }
    if (!planned) return fail(planned.error());
    if (*planned) watch_pass(SearchPass::plan, **planned);
    if (auto reported = report_nest_progress(progress_context().done); !reported) return fail(reported.error());
    return planned;
  }

  const std::vector<NestPart>& request_parts_;
  const std::vector<NestPart>& parts_;
  const PairTable& pairs_;
  const SearchSettings& settings_;
  const std::vector<KeepOut>& keep_outs_;
  const std::uint32_t min_boards_;
  const bool along_x_;
  const std::uint64_t count_;
  double left_;
  const std::thread::id here_ = std::this_thread::get_id();
  const std::shared_ptr<PlacementMemory> memory_;
  const CancelToken side_work_ = CancelToken::child_of(current_cancel_token());
  const TokenForScope token_;
  // The parts' groups, which every array pass and every guess of the plans
  // starts from: found once for the search.
  const std::vector<std::vector<NestPart>> identical_;
  PassBound plan_bound_;
  // How long the side passes wait for the plain pass's word: only in a nest of
  // a few items (a bigger one gains more from their head start than their
  // wasted work costs).
  const std::chrono::microseconds side_start_delay_;
  SideStart side_start_;
  // No worker beside this thread (one processor, or a nest run alone): the
  // side passes run here after the plain pass, and no runner starts.
  const bool alone_;
  // Side passes that found no worker at the start may start late (kLateSideFill).
  const bool late_sides_;
  const bool large_;
  PlanSlots slots_;
  Runners runners_{slots_, {}};
  // The runners the budget has room for beside this thread and its crew,
  // each with its crew of one, once the other passes have ended.
  const std::size_t runners_spare_;
  PassResult best_;
  ArrayOutcome arrays_ = std::optional<PassResult>{};
  ArrayOutcome blocks_ = std::optional<PassResult>{};
  std::promise<ArrayOutcome> arrays_handed_;
  std::future<ArrayOutcome> arrays_ready_ = arrays_handed_.get_future();
  std::promise<ArrayOutcome> blocks_handed_;
  std::future<ArrayOutcome> blocks_ready_ = blocks_handed_.get_future();
  std::atomic<int> blocks_after_{blocks_running};
  std::atomic<bool> blocks_ended_{false};
  // Set as each side task's work ends, all of it, plans included: its
  // worker then goes back to the budget for the plan loop's runners.
  std::atomic<bool> arrays_worker_done_{false}, blocks_worker_done_{false};
  bool arrays_beside_ = false;
  bool blocks_beside_ = false;
  std::optional<SideTask<ArrayOutcome>> second_;
  std::optional<SideTask<ArrayOutcome>> similar_;
  CloseSlots close_slots_{slots_};
  CancelOnExit cancel_side_work_{side_work_, side_start_, plan_bound_};
};

}  // namespace

Result<PassResult, NestError> pass_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                          std::uint32_t min_boards, double min_fill, double steps) {
  PassSearch search(request_parts, parts, pairs, settings, keep_outs, min_boards, min_fill, steps);
  return search.run();
}

PassWatch set_pass_watch(PassWatch watch) {
  pass_watched.store(false, std::memory_order_release);
  PassWatch before = std::exchange(pass_watch, std::move(watch));
  pass_watched.store(static_cast<bool>(pass_watch), std::memory_order_release);
  return before;
}

std::optional<std::chrono::microseconds> set_side_start_delay_override(std::optional<std::chrono::microseconds> delay) {
  const std::int64_t before = side_start_delay_override.exchange(
      delay && delay->count() >= 0 ? static_cast<std::int64_t>(delay->count()) : -1, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<std::chrono::microseconds>(before);
}

}  // namespace kolvo::nest
