// The plain nest pass: every item, largest first, on the first open board that
// takes it, a new board when none does, unplaced when even an empty board
// cannot take it. Every other pass of the search runs through it. It counts
// one progress step per part an item stands for and reports through the
// calling thread's progress context, where a cancellation is noticed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/result.h"
#include "nest/blocks.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/obstacle.h"
#include "nest/search/pairs.h"

namespace kolvo::nest {

// The result of a pass and of the search.
struct PassResult {
  std::vector<std::vector<PlacedShape>> boards;  // in opening order; keep-outs included (part id -1)
  std::vector<std::uint32_t> unplaced;           // request part ids, pairs and blocks expanded
  std::uint64_t grouped = 0;                     // parts gathered into the pass's blocks, placed or not
};

// The best of the layouts a candidate pass will be compared with, each with no
// part unplaced and sure to enter the search's best first. A layout wins only
// with no more unplaced parts and boards, and on as many boards (above the
// fewest) only with at least as many parts grouped; so a candidate needing
// more boards than a noted layout, or as many grouping fewer, may stop. Noted
// from any thread.
class PassBound {
 public:
  // Notes a layout on `boards` boards that groups `grouped` parts.
  void note(std::size_t boards, std::uint64_t grouped);
  // Whether a candidate grouping `grouped` and already needing `boards` can no
  // longer win.
  bool beaten(std::size_t boards, std::uint64_t grouped) const;
  // Then a candidate that leaves a part out can no longer win.
  bool noted() const;
  // Waits until a layout is noted or the bound is closed; whether one is.
  bool wait_for_note();
  // No layout a waiter should wait for will be noted (its pass, or the search,
  // has ended): every wait ends, and later ones do not begin.
  void close();

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  // Boards in the high half, the half's largest value less the grouped count
  // below, so the smaller key is the better layout; kNone before any.
  std::atomic<std::uint64_t> key_{kNone};
  std::mutex mutex_;
  std::condition_variable changed_;  // a note, or the close
  bool closed_ = false;              // guarded by mutex_
};

// Tests: false makes ScopedPassBound install nothing, so every candidate pass
// runs whole (default true). Returns the setting it replaced.
bool set_pass_bounds_enabled(bool enabled);

// For the next nest pass this thread runs (the first run_nest_pass_in_order;
// passes inside it see none): the pass stops at the first item needing a board
// more once bound.beaten(...) holds. stopped() tells whether its outcome is
// only part of a layout that cannot win.
class ScopedPassBound {
 public:
  explicit ScopedPassBound(const PassBound& bound);
  ~ScopedPassBound();
  ScopedPassBound(const ScopedPassBound&) = delete;
  ScopedPassBound& operator=(const ScopedPassBound&) = delete;
  bool stopped() const { return stopped_; }

 private:
  friend Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>&, const SearchSettings&,
                                                              const std::vector<KeepOut>&, const PairTable&,
                                                              const BlockMap&);
  const PassBound& bound_;
  ScopedPassBound* before_;
  bool stopped_ = false;
};

// As ScopedPassBound: at the first item the pass leaves out, it stops where
// `bound` holds a noted layout (each places every part, so beats it). With
// none noted yet it waits until the bound is closed (giving its processor to
// the pass beside), then stops, or goes on where none came, its layout the
// same either way. stopped() tells.
class ScopedUnplacedStop {
 public:
  explicit ScopedUnplacedStop(PassBound& bound);
  ~ScopedUnplacedStop();
  ScopedUnplacedStop(const ScopedUnplacedStop&) = delete;
  ScopedUnplacedStop& operator=(const ScopedUnplacedStop&) = delete;
  bool stopped() const { return stopped_; }

 private:
  friend Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>&, const SearchSettings&,
                                                              const std::vector<KeepOut>&, const PairTable&,
                                                              const BlockMap&);
  PassBound& bound_;
  ScopedUnplacedStop* before_;
  bool stopped_ = false;
};

// As ScopedPassBound: the first time the pass needs more than `boards` boards
// or leaves an item unplaced (it can then no longer end on `boards` with every
// part placed), it calls `overrun` once, on its own thread, and carries on.
// `between`, where given, is called on the same thread after every item, for
// work beside the pass that waits for a worker to come free.
class ScopedBoardsWatch {
 public:
  ScopedBoardsWatch(std::size_t boards, std::function<void()> overrun, std::function<void()> between = {});
  ~ScopedBoardsWatch();
  ScopedBoardsWatch(const ScopedBoardsWatch&) = delete;
  ScopedBoardsWatch& operator=(const ScopedBoardsWatch&) = delete;

 private:
  friend Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>&, const SearchSettings&,
                                                              const std::vector<KeepOut>&, const PairTable&,
                                                              const BlockMap&);
  const std::size_t boards_;
  std::function<void()> overrun_;
  std::function<void()> between_;
  ScopedBoardsWatch* before_;
};

// The ids of the pair's two parts when the table holds the id, else the id.
std::vector<std::uint32_t> expand_pair_id(std::int32_t id, const PairTable& pairs);
// The part ids an item stands for: a block's members in order (pairs
// expanded), otherwise expand_pair_id.
std::vector<std::uint32_t> expand_item_ids(std::int32_t id, const PairTable& pairs, const BlockMap& blocks);

// On the calling thread's progress, the count kept below the total so the
// caller's own end is the last report; Cancelled when the thread's token is.
Result<void, NestError> count_progress(std::size_t parts);

// One complete nest of the items. Fails with the first failure of a placement
// or a progress report (Cancelled), dropping what was placed.
Result<PassResult, NestError> run_nest_pass(const std::vector<NestPart>& items, const SearchSettings& settings,
                                            const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                            const BlockMap& blocks);
// In the order given rather than largest first.
Result<PassResult, NestError> run_nest_pass_in_order(const std::vector<NestPart>& ordered_items,
                                                     const SearchSettings& settings,
                                                     const std::vector<KeepOut>& keep_outs, const PairTable& pairs,
                                                     const BlockMap& blocks);

}  // namespace kolvo::nest
