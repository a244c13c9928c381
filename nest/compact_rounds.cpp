// The rounds of the compaction: every chain of a round makes the same cut
// with draws of its own, the lowest clean chain wins, and rounds run ahead
// on a guess are dropped when the guess fails, so that the answer is that of
// the rounds one after another.
#include "nest/compact_rounds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <span>
#include <thread>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/pass.h"
#include "nest/progress.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

constexpr std::uint64_t kChainSeed = 0x636f6d70ULL;
std::atomic<std::uint64_t> strip_compact_seed{kChainSeed};

// The draws of one chain in one round, a stream of their own.
std::uint64_t chain_seed(std::size_t chain, std::size_t round) {
  std::seed_seq seq{strip_compact_seed.load(std::memory_order_relaxed), std::uint64_t{chain}, std::uint64_t{round}};
  std::uint32_t out[2];
  seq.generate(out, out + 2);
  return (std::uint64_t{out[0]} << 32) | out[1];
}

// The pile with the parts whose middles stand within kKickBand of the strip's
// length from a drawn place turned half round as one group about their joint
// bounds' middle (a part without the opposite turn stays). They may overlap
// and stand past the end: the attempt pushes them in and works it away.
void kick(Compactor& c, std::vector<Piece>& pile) {
  const auto span = [&](const Piece& p) {
    const Bounds& b = p.at().shape->bounds;
    const double from = c.along_x ? p.x : p.y;
    return std::pair{from, from + (c.along_x ? b.max_x - b.min_x : b.max_y - b.min_y)};
  };
  const double at = c.uniform(0, c.length), band = kKickBand * c.length;
  std::vector<std::size_t> group;
  Bounds joint{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (std::size_t i = 0; i < pile.size(); ++i) {
    const auto [from, to] = span(pile[i]);
    if (std::fabs(0.5 * (from + to) - at) >= band) continue;
    group.push_back(i);
    const Piece& p = pile[i];
    const Bounds& b = p.at().shape->bounds;
    joint.min_x = std::fmin(joint.min_x, p.x);
    joint.min_y = std::fmin(joint.min_y, p.y);
    joint.max_x = std::fmax(joint.max_x, p.x + b.max_x - b.min_x);
    joint.max_y = std::fmax(joint.max_y, p.y + b.max_y - b.min_y);
  }
  for (std::size_t i : group) {
    Piece& p = pile[i];
    const PartShape& s = *p.at().shape;
    for (std::size_t t = 0; t < p.turns->size(); ++t) {
      if (!((*p.turns)[t].covers >> ((s.turns + 2) % 4) & 1u)) continue;
      p.x = joint.min_x + joint.max_x - p.x - (s.bounds.max_x - s.bounds.min_x);
      p.y = joint.min_y + joint.max_y - p.y - (s.bounds.max_y - s.bounds.min_y);
      p.turn = t;
      break;
    }
  }
}

// The attempts in rounds: every chain makes the same cut from the last clean
// pile with draws of its own (kicked once kKickAfter rounds in a row failed);
// the lowest chain that ends clean wins and all go on from its pile. Chains
// above a clean one are stopped. A round costs the most work spent by a chain
// up to the winner (by every chain, without one), so the bound and the answer
// do not depend on how many chains ran at once.
//
// Processors a round leaves idle start the next round's chains as if every
// chain still running were to fail, from the lowest clean chain's pile (with
// none clean, once half its chains ended, at the smaller cut from the pile of
// least overlap so far, dropped when a later chain leaves less). Only the
// work spent before such a round is then unknown, and that only bounds its
// chains: they run under a higher bound, their ends under the true one told
// from the work recorded at each test. A round whose guess fails is dropped
// with those ahead of it, so the answer is that of the rounds one after
// another, at any processor count.
struct ChainRun {
  enum class State : std::uint8_t { waiting, running, done, dropped };
  State state = State::waiting;
  std::uint64_t start = 0;  // counts the chain's starts: a report of an earlier one is stale
  CancelToken stop;
  // Once done: the attempt's outcome, the work it spent, the work at each of
  // its tests of the bound, and its pile when it ended clean.
  std::optional<Result<bool, NestError>> outcome;
  double spent = 0;
  std::vector<double> checks;
  std::shared_ptr<const CleanPile> pile;
  std::vector<Compactor::LeastPile> least;  // its piles of a new least overlap

  bool clean() const { return state == State::done && *outcome && **outcome; }
};

struct RoundRun {
  std::size_t round = 0;
  std::shared_ptr<const CleanPile> from;
  // Where the chains start when not from `from`'s pieces: after a failed round
  // (not yet kicked), its chains' pile of least total overlap, which had most
  // of the overlaps worked away, with the smaller cut's longer strip leaving
  // room for the rest; a failed round costs as much as several clean ones. At 6
  // workers over three seeds at the same bound, SWIM was left 3.72 points
  // behind its record on the mean (5.32 starting from the clean pile), ALBANO
  // 1.06 (1.74), SHIRTS 1.82 (2.44), TROUSERS 1.36 (1.62). The lowest chain's
  // pile alone left SWIM 5.31 behind; kicking this pile rather than the clean
  // one left SWIM and TROUSERS a little shorter and ALBANO longer.
  std::shared_ptr<const std::vector<Piece>> warm;
  double cut = 0;
  unsigned failures = 0;  // rounds failed in a row before this one
  // A round ahead: the winner the round before it was taken to have (none:
  // taken to fail).
  std::optional<std::size_t> basis;
  bool known = false;  // the work spent before the round is known
  double before = 0;   // that work, once known
  // The chains' bound on their own work: exact once `known`, until then
  // above it. Lowered while the chains run, hence atomic.
  std::atomic<double> budget{0};
  std::array<ChainRun, kChains> chains;
  bool dropped = false;

  double scale = 1;  // the chains' own bound, in kMostAttemptWork of the whole bound
  bool kicked() const { return failures >= kKickAfter && !warm; }
};

// The rounds of one compaction, shared by its workers under one mutex: the
// first round is the one whose start is known, the rest run ahead of it.
class Rounds {
 public:
  // Rounds ahead of the first at most: each holds a pile and its chains'
  // records, and a guess so far ahead seldom holds.
  static constexpr std::size_t kMostAhead = 8;
  // A round ahead on a guessed failure starts once this many of the last
  // round's chains have ended, all failed, from the pile of least overlap they
  // left (a later chain with less drops it). Started at the first chain's end,
  // dropped rounds made a sixth to a fifth of the chains' work at six workers
  // (SHIRTS, TROUSERS, 24 strongly concave parts); from half the chains about a
  // twentieth, for an idle wait of a few tenths of a second per compaction.
  static constexpr std::size_t kFailedChainsToGuess = kChains / 2;

  Rounds(const Compactor& c, CleanPile clean, double steps)
      : c_(c),
        token_(current_cancel_token()),
        caller_(std::this_thread::get_id()),
        clean_(std::make_shared<const CleanPile>(std::move(clean))),
        left_(steps) {
    rounds_.push_back(make_round(0, clean_, kFirstCut, 0, std::nullopt, nullptr, 1.0));
    set_known(*rounds_.front(), 0);
  }

  // One worker: takes the chains in order of round and chain, runs them and
  // reports them, until the rounds end. On the calling thread it also counts
  // the progress of the rounds ended so far.
  void work() {
    Compactor chain = c_;
    std::unique_lock lock(mutex_);
    // Should an exception leave the loop, the others stop too.
    struct StopOthers {
      Rounds& rounds;
      std::unique_lock<std::mutex>& lock;
      ~StopOthers() {
        if (std::uncaught_exceptions() == 0) return;
        if (!lock.owns_lock()) lock.lock();
        rounds.end_all();
        rounds.changed_.notify_all();
      }
    } stop_others{*this, lock};
    const bool caller = std::this_thread::get_id() == caller_;
    // Bounded: the rounds end once the work or the failures in a row are
    // spent, each wait is bounded, and the loop also ends on a cancel.
    while (!finished_) {
      if (caller) {
        lock.unlock();
        const Result<void, NestError> counted = count_rounds();
        lock.lock();
        if (!counted) end_with(counted.error());
        if (finished_) break;
      }
      if (token_ && token_->is_cancelled()) {
        end_with(NestError::cancelled());
        break;
      }
      std::optional<Task> task = take();
      if (!task) {
        changed_.wait_for(lock, std::chrono::milliseconds(20));
        continue;
      }
      lock.unlock();
      Ran ran = run(chain, *task);
      lock.lock();
      report(*task, std::move(ran));
      changed_.notify_all();
    }
    changed_.notify_all();
  }

  // Once every worker has ended, on the calling thread: the last clean pile,
  // or the failure that ended the rounds.
  Result<CleanPile, NestError> answer() {
    {
      std::lock_guard lock(mutex_);
      if (failure_) return fail(*failure_);
    }
    KOLVO_TRY_STATUS(count_rounds());
    if (current_token_cancelled()) return fail(NestError::cancelled());
    return *clean_;
  }

 private:
  struct Task {
    std::shared_ptr<RoundRun> round;
    std::size_t chain = 0;
    std::uint64_t start = 0;
    CancelToken stop;
  };
  struct Ran {
    Result<bool, NestError> outcome;
    double spent = 0;
    std::vector<double> checks;
    std::shared_ptr<const CleanPile> pile;
    std::vector<Compactor::LeastPile> least;
  };

  std::shared_ptr<RoundRun> make_round(std::size_t round, std::shared_ptr<const CleanPile> from, double cut,
                                       unsigned failures, std::optional<std::size_t> basis,
                                       std::shared_ptr<const std::vector<Piece>> warm, double scale) {
    auto r = std::make_shared<RoundRun>();
    r->scale = scale;
    r->round = round;
    r->from = std::move(from);
    r->warm = std::move(warm);
    r->cut = cut < kSmallestCut ? kRetryCut : cut;
    r->failures = failures;
    r->basis = basis;
    // The work before a round is at least that before the first one.
    r->budget.store(attempt_bound(rounds_.empty() ? 0.0 : rounds_.front()->before, scale), std::memory_order_relaxed);
    for (ChainRun& ch : r->chains) ch.stop = CancelToken::child_of(token_);
    return r;
  }

  // A chain's own bound with `before` spent by the rounds ahead of it: it
  // falls as `before` grows, so a bound from a lower guess stays above it.
  double attempt_bound(double before, double scale) const {
    return std::fmin(kAttemptShare * (c_.work_bound - before), scale * kMostAttemptWork * c_.attempt_unit);
  }

  // A chain's end under the bound `budget`, from its recorded tests: the
  // first test the bound fails ends it, failed, when its own run went past.
  static void end_under(ChainRun& ch, double budget) {
    if (ch.state != ChainRun::State::done || !*ch.outcome) return;
    for (double at : ch.checks)
      if (!(at < budget)) {
        ch.outcome = Result<bool, NestError>(false);
        ch.spent = at;
        ch.pile.reset();
        while (!ch.least.empty() && !(ch.least.back().at < budget)) ch.least.pop_back();
        return;
      }
  }

  void set_known(RoundRun& r, double before) {
    r.known = true;
    r.before = before;
    const double budget = attempt_bound(before, r.scale);
    r.budget.store(budget, std::memory_order_relaxed);
    for (ChainRun& ch : r.chains) end_under(ch, budget);
  }

  // After a chain of round i ended (or its end changed): chains above the
  // lowest clean one stop, those below it that were stopped start again, and
  // the rounds ahead go when their guess no longer holds.
  void refresh(std::size_t i) {
    RoundRun& r = *rounds_[i];
    std::optional<std::size_t> lowest;
    for (std::size_t k = 0; k < kChains && !lowest; ++k)
      if (r.chains[k].clean()) lowest = k;
    for (std::size_t k = 0; k < kChains; ++k) {
      ChainRun& ch = r.chains[k];
      if (lowest && k > *lowest) {
        if (ch.state == ChainRun::State::running) ch.stop.cancel();
        if (ch.state == ChainRun::State::running || ch.state == ChainRun::State::waiting)
          ch.state = ChainRun::State::dropped;
      } else if (ch.state == ChainRun::State::dropped) {
        ch.state = ChainRun::State::waiting;
        ch.stop = CancelToken::child_of(token_);
      }
    }
    if (i + 1 < rounds_.size() &&
        (rounds_[i + 1]->basis != lowest ||
         (!lowest && (rounds_[i + 1]->warm != warm_after(r, r.failures + 1) || rounds_[i + 1]->scale != scale_after(r)))))
      drop_from(i + 1);
  }

  // The ended chain of round r that left the least overlap (the lowest on a
  // tie), if any left a pile of overlap.
  static const ChainRun* least_chain(const RoundRun& r) {
    const ChainRun* least = nullptr;
    for (const ChainRun& ch : r.chains)
      if (ch.state == ChainRun::State::done && !ch.least.empty() &&
          (!least || ch.least.back().total < least->least.back().total))
        least = &ch;
    return least;
  }
  // Whether that chain ran to its bound still lowering its overlap.
  static bool ran_short(const RoundRun& r) {
    const ChainRun* least = least_chain(r);
    return least && !(least->spent < r.budget.load(std::memory_order_relaxed));
  }
  // Where a round after the failed round r starts, with `failures` in a row:
  // from the pile of least overlap its ended chains left, unless it starts
  // from a kicked copy of the clean pile (past kKickAfter failures, when r's
  // least chain did not run short).
  static std::shared_ptr<const std::vector<Piece>> warm_after(const RoundRun& r, unsigned failures) {
    const ChainRun* least = least_chain(r);
    if (!least) return nullptr;
    if (failures < kKickAfter) return least->least.back().pieces;
    return ran_short(r) ? least->least.back().pieces : nullptr;
  }
  // The chains' share of the work in a round after the failed round r.
  static double scale_after(const RoundRun& r) {
    return ran_short(r) ? std::fmin(kAttemptWorkGrowth * r.scale, kMostAttemptScale) : r.scale;
  }

  void drop_from(std::size_t i) {
    for (std::size_t j = i; j < rounds_.size(); ++j) {
      rounds_[j]->dropped = true;
      for (ChainRun& ch : rounds_[j]->chains)
        if (ch.state == ChainRun::State::running) ch.stop.cancel();
    }
    rounds_.resize(i);
  }

  void end_all() {
    finished_ = true;
    drop_from(0);
  }
  void end_with(NestError e) {
    if (!failure_) failure_ = std::move(e);
    end_all();
  }

  // The next chain to run, in order of round and chain; with none waiting, a
  // round ahead of the last one, when one of its chains has ended.
  std::optional<Task> take() {
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::shared_ptr<RoundRun>& r : rounds_)
        for (std::size_t k = 0; k < kChains; ++k) {
          ChainRun& ch = r->chains[k];
          if (ch.state != ChainRun::State::waiting) continue;
          ch.state = ChainRun::State::running;
          return Task{r, k, ++ch.start, ch.stop};
        }
      if (pass == 0 && !go_ahead()) break;
    }
    return std::nullopt;
  }

  // Starts a round ahead of the last one as if its chains still running
  // failed; false when there is nothing to guess from yet.
  bool go_ahead() {
    if (rounds_.size() > kMostAhead) return false;
    const RoundRun& last = *rounds_.back();
    std::optional<std::size_t> winner;
    std::size_t done = 0;
    for (std::size_t k = 0; k < kChains && !winner; ++k) {
      const ChainRun& ch = last.chains[k];
      if (ch.state != ChainRun::State::done) continue;
      if (!*ch.outcome) return false;
      ++done;
      if (**ch.outcome) winner = k;
    }
    if (done == 0 || (!winner && done < kFailedChainsToGuess)) return false;
    if (winner) {
      rounds_.push_back(make_round(last.round + 1, last.chains[*winner].pile,
                                   last.failures == 0 ? last.cut * kCutGrowth : last.cut, 0, winner, nullptr,
                                   last.scale));
    } else {
      if (last.failures + 1 >= kFailuresInARow) return false;
      // Guessed from the chains ended so far; dropped should one ending
      // later leave less overlap.
      rounds_.push_back(make_round(last.round + 1, last.from, last.cut * 0.5, last.failures + 1, std::nullopt,
                                   warm_after(last, last.failures + 1), scale_after(last)));
    }
    return true;
  }

  Ran run(Compactor& chain, const Task& task) {
    const RoundRun& r = *task.round;
    chain.work = 0;
    chain.draws.seed(chain_seed(task.chain, c_.first_round + r.round));
    chain.least_piles.clear();
    std::vector<Piece> from = r.warm ? *r.warm : r.from->pieces;
    if (r.kicked()) {
      chain.length = r.from->reach * (1 - r.cut);
      kick(chain, from);
    }
    std::vector<double> checks;
    Result<bool, NestError> outcome =
        run_with_token(&task.stop, [&] { return chain.attempt(from, r.from->reach, r.cut, r.budget, checks); });
    std::shared_ptr<const CleanPile> pile;
    if (outcome && *outcome) pile = std::make_shared<const CleanPile>(CleanPile{chain.pieces, chain.reach()});
    return {std::move(outcome), chain.work, std::move(checks), std::move(pile), std::move(chain.least_piles)};
  }

  void report(const Task& task, Ran ran) {
    RoundRun& r = *task.round;
    ChainRun& ch = r.chains[task.chain];
    if (r.dropped || ch.state != ChainRun::State::running || ch.start != task.start) return;
    if (!ran.outcome && token_ && token_->is_cancelled()) {
      end_with(NestError::cancelled());
      return;
    }
    ch.state = ChainRun::State::done;
    ch.outcome = std::move(ran.outcome);
    ch.spent = ran.spent;
    ch.checks = std::move(ran.checks);
    ch.pile = std::move(ran.pile);
    ch.least = std::move(ran.least);
    // The bound may have been lowered to the round's own while it ran.
    if (r.known) end_under(ch, r.budget.load(std::memory_order_relaxed));
    std::size_t i = 0;
    while (rounds_[i].get() != &r) ++i;
    refresh(i);
    commit();
  }

  // Ends the first round while all its chains up to the winner (all, with
  // none) are done, and goes on from its outcome: with the round ahead when
  // it guessed right, else with a new one.
  void commit() {
    while (!finished_ && !rounds_.empty()) {
      const std::shared_ptr<RoundRun> first = rounds_.front();
      std::optional<std::size_t> winner;
      double most = 0;
      for (std::size_t k = 0; k < kChains && !winner; ++k) {
        const ChainRun& ch = first->chains[k];
        if (ch.state != ChainRun::State::done) return;
        if (!*ch.outcome) {
          end_with(ch.outcome->error());
          return;
        }
        most = std::fmax(most, ch.spent);
        if (**ch.outcome) winner = k;
      }
      work_ = first->before + most;
      ++ended_;
      std::shared_ptr<const CleanPile> from = first->from;
      double cut = first->cut * 0.5;
      unsigned failures = first->failures + 1;
      std::shared_ptr<const std::vector<Piece>> warm;
      double scale = first->scale;
      if (!winner) {
        warm = warm_after(*first, failures);
        scale = scale_after(*first);
      }
      if (winner) {
        clean_ = from = first->chains[*winner].pile;
        cut = first->failures == 0 ? first->cut * kCutGrowth : first->cut;
        failures = 0;
      }
      rounds_.pop_front();
      first->dropped = true;  // a late report of a chain above the winner is stale
      if (!(failures < kFailuresInARow && work_ < c_.work_bound)) {
        end_all();
        return;
      }
      if (!rounds_.empty() && rounds_.front()->basis == winner &&
          (winner || (rounds_.front()->warm == warm && rounds_.front()->scale == scale))) {
        set_known(*rounds_.front(), work_);
        refresh(0);
      } else {
        drop_from(0);
        rounds_.push_back(make_round(first->round + 1, from, cut, failures, winner, std::move(warm), scale));
        set_known(*rounds_.front(), work_);
      }
    }
  }

  // On the calling thread: one step for each round ended since the last
  // call, its share of what is left by the work.
  Result<void, NestError> count_rounds() {
    std::size_t ended = 0;
    {
      std::lock_guard lock(mutex_);
      ended = ended_;
    }
    for (; counted_ < ended; ++counted_) {
      const double share = left_ * kAttemptShare;
      left_ -= share;
      ScopedProgressShare round_share(share, 1);
      KOLVO_TRY_STATUS(count_progress(1));
    }
    return {};
  }

  const Compactor& c_;
  const std::optional<CancelToken> token_;
  const std::thread::id caller_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<RoundRun>> rounds_;
  std::shared_ptr<const CleanPile> clean_;  // the last clean pile of an ended round
  double work_ = 0;                         // the work of the ended rounds
  std::size_t ended_ = 0;                   // rounds ended
  bool finished_ = false;
  std::optional<NestError> failure_;
  // The calling thread's alone: rounds counted, and the steps left.
  std::size_t counted_ = 0;
  double left_ = 0;
};

}  // namespace

Result<CleanPile, NestError> compact_in_rounds(const Compactor& c, CleanPile clean, double steps) {
  Rounds rounds(c, std::move(clean), steps);
  // More workers than the chains of every round that may run at once would
  // find nothing to do.
  std::vector<int> workers(std::min<std::size_t>(nest_processor_count(), kChains * (Rounds::kMostAhead + 1)), 0);
  auto ran = parallel_map(std::span<int>(workers), workers.size(), [&](int&) {
    rounds.work();
    return 0;
  });
  if (!ran) return fail(NestError::from_message(ran.error().message));
  return rounds.answer();
}

std::uint64_t compaction_seed() { return strip_compact_seed.load(std::memory_order_relaxed); }

std::optional<std::uint64_t> swap_compaction_seed(std::optional<std::uint64_t> seed) {
  const std::uint64_t before = strip_compact_seed.exchange(seed ? *seed : kChainSeed, std::memory_order_relaxed);
  return before == kChainSeed ? std::nullopt : std::optional<std::uint64_t>(before);
}

}  // namespace kolvo::nest
