#include "nest/pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <set>
#include <thread>

#include "base/cancellation.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/carried_caches.h"
#include "nest/search/nest_caches.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace pass_test {

using test_support::ScopedOverride;
using test::part;
using test::rect;
using test::Request;
using test::SetKind;

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

Result<PassResult, NestError> run(const Request& r) {
  return run_nest_pass(r.items, test::request_settings(r), r.options.keep_outs, r.pairs, r.blocks);
}

TEST(ExpandItemIds, BlocksThenPairsThenTheIdItself) {
  PairTable pairs;
  pairs.emplace(-2, PartPair{{}, {}, 10, 10, part(4, rect(0, 0, 5, 5)), part(7, rect(0, 0, 5, 5))});
  BlockMap blocks;
  blocks.emplace(kFirstArrayBlockId, Block{{{0, 0, part(1, rect(0, 0, 5, 5)), 0},
                                            {0, 0, nest_part_from_polygon(-2, rect(0, 0, 10, 10), true), 0},
                                            {0, 0, part(3, rect(0, 0, 5, 5)), 0}},
                                           30,
                                           10});
  struct Case {
    std::int32_t id;
    std::vector<std::uint32_t> ids;
  };
  const Case cases[] = {
      {5, {5}},
      {-2, {4, 7}},
      {kFirstArrayBlockId, {1, 4, 7, 3}},
      {-3, {static_cast<std::uint32_t>(-3)}},  // a negative id of no pair stands for itself
  };
  for (const Case& c : cases) EXPECT_EQ(expand_item_ids(c.id, pairs, blocks), c.ids) << c.id;
  EXPECT_EQ(expand_pair_id(kFirstArrayBlockId, pairs), (std::vector<std::uint32_t>{static_cast<std::uint32_t>(kFirstArrayBlockId)}));
}

TEST(RunNestPass, NothingToNestStillCountsTheBlocks) {
  BlockMap blocks;
  blocks.emplace(kFirstArrayBlockId, Block{{{0, 0, part(1, rect(0, 0, 5, 5)), 0}, {6, 0, part(2, rect(0, 0, 5, 5)), 0}}, 11, 5});
  auto empty = run_nest_pass({}, {100, 100, 2, 0, 2, 0}, {}, {}, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->boards.empty());
  EXPECT_TRUE(empty->unplaced.empty());
  EXPECT_EQ(empty->grouped, 0u);
  auto with_blocks = run_nest_pass({}, {100, 100, 2, 0, 2, 0}, {}, {}, blocks);
  ASSERT_TRUE(with_blocks);
  EXPECT_EQ(with_blocks->grouped, 2u);
}

TEST(RunNestPass, LargestFirstOnTheFirstBoardThatTakesIt) {
  clear_nest_caches();
  // Two 60 x 60 squares fill a 130 x 62 board; the third opens a second one,
  // which also takes the small square: the first has no gap left for it. The
  // long part fits no board in any orientation.
  const SearchSettings settings{130, 62, 2, 0, 2, 0};
  const std::vector<NestPart> items = {part(3, rect(0, 0, 10, 10)), part(0, rect(0, 0, 60, 60)),
                                       part(1, rect(0, 0, 60, 60)), part(2, rect(0, 0, 60, 60)),
                                       part(4, rect(0, 0, 200, 10))};
  auto pass = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(pass);
  ASSERT_EQ(pass->boards.size(), 2u);
  auto ids = [](const std::vector<PlacedShape>& board) {
    std::vector<std::int32_t> out;
    for (const PlacedShape& s : board) out.push_back(s.part);
    return out;
  };
  EXPECT_EQ(ids(pass->boards[0]), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(ids(pass->boards[1]), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(pass->unplaced, (std::vector<std::uint32_t>{4}));
}

// A candidate can no longer win once it needs more boards than a layout
// noted, or as many while it groups fewer parts; the best noted counts.
TEST(PassBound, BeatenByMoreBoardsOrAsManyWithFewerGrouped) {
  PassBound none;
  EXPECT_FALSE(none.beaten(1000, 0));
  PassBound bound;
  bound.note(3, 5);
  bound.note(4, 50);  // worse than the first: fewer boards win over grouping
  bound.note(3, 2);   // as many boards with fewer grouped: worse too
  struct Case {
    std::size_t boards;
    std::uint64_t grouped;
    bool beaten;
  };
  for (const Case& c : {Case{2, 0, false}, Case{3, 5, false}, Case{3, 6, false}, Case{3, 4, true},
                        Case{3, 0, true}, Case{4, 100, true}}) {
    EXPECT_EQ(bound.beaten(c.boards, c.grouped), c.beaten) << c.boards << " boards, " << c.grouped << " grouped";
  }
  bound.note(2, 0);  // a better layout tightens the bound
  EXPECT_TRUE(bound.beaten(3, 100));
  EXPECT_FALSE(bound.beaten(2, 0));
  EXPECT_TRUE(bound.beaten(std::numeric_limits<std::size_t>::max(), 0));
  // Counts grouped past what the bound can hold stand for at least that many.
  PassBound huge;
  huge.note(2, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(huge.beaten(2, 7));
  EXPECT_FALSE(huge.beaten(2, std::numeric_limits<std::uint64_t>::max()));
}

// The pass under a bound stops at the first item that needs a board more
// once the bound has beaten it, and only then; a pass inside it, or after it
// on the same thread, runs whole.
TEST(RunNestPass, APassUnderABoundStopsOnlyOnceItCannotWin) {
  clear_nest_caches();
  // Two 60 x 60 squares to a 130 x 62 board: four take two boards.
  const SearchSettings settings{130, 62, 2, 0, 2, 0};
  const std::vector<NestPart> items = {part(0, rect(0, 0, 60, 60)), part(1, rect(0, 0, 60, 60)),
                                       part(2, rect(0, 0, 60, 60)), part(3, rect(0, 0, 60, 60))};
  struct Case {
    std::size_t noted_boards;
    std::uint64_t noted_grouped;
    bool stops;
    std::size_t boards;  // of the outcome, whole or stopped
  };
  for (const Case& c : {Case{1, 0, true, 1}, Case{2, 1, true, 1}, Case{2, 0, false, 2}, Case{3, 9, false, 2}}) {
    PassBound bound;
    bound.note(c.noted_boards, c.noted_grouped);
    const ScopedPassBound scope(bound);
    auto pass = run_nest_pass(items, settings, {}, {}, {});
    ASSERT_TRUE(pass);
    EXPECT_EQ(scope.stopped(), c.stops) << c.noted_boards << " " << c.noted_grouped;
    EXPECT_EQ(pass->boards.size(), c.boards) << c.noted_boards << " " << c.noted_grouped;
    // The bound served its one pass: the next runs whole.
    auto after = run_nest_pass(items, settings, {}, {}, {});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->boards.size(), 2u);
    EXPECT_EQ(scope.stopped(), c.stops);
  }
}

// The watch hears once, as the pass first needs a board past its count or
// leaves an item out, and never from a pass that stays within it; its
// between-items call comes after every item of the pass, placed or not. Like
// the bound it serves one pass.
TEST(RunNestPass, ABoardsWatchHearsOnceWhenThePassFirstNeedsABoardMore) {
  clear_nest_caches();
  // 60 x 60 squares to a 130 x 62 board: two a board.
  const SearchSettings settings{130, 62, 2, 0, 2, 0};
  auto squares = [](int n) {
    std::vector<NestPart> items;
    for (int i = 0; i < n; ++i) items.push_back(part(i, rect(0, 0, 60, 60)));
    return items;
  };
  std::vector<NestPart> with_too_big = squares(2);
  with_too_big.push_back(part(9, rect(0, 0, 200, 20), {}, false));
  struct Case {
    const char* what;
    std::vector<NestPart> items;
    std::size_t boards;
    int heard;
    std::size_t heard_at;  // the items counted before it was heard
  };
  const Case cases[] = {
      {"four squares within two boards", squares(4), 2, 0, 0},
      {"three squares past one board", squares(3), 1, 1, 2},
      {"eight squares past one board, heard once", squares(8), 1, 1, 2},
      {"a part that fits no board, the largest and so the first", with_too_big, 5, 1, 0},
  };
  for (const Case& c : cases) {
    int heard = 0;
    std::size_t heard_at = 0;
    std::size_t between = 0;
    ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, 1000);
    {
      const ScopedBoardsWatch watch(
          c.boards,
          [&] {
            ++heard;
            heard_at = static_cast<std::size_t>(progress_context().done);
          },
          [&] {
            ++between;
            EXPECT_EQ(static_cast<std::size_t>(progress_context().done), between) << c.what;
          });
      auto pass = run_nest_pass(c.items, settings, {}, {}, {});
      ASSERT_TRUE(pass) << c.what;
      auto after = run_nest_pass(c.items, settings, {}, {}, {});
      ASSERT_TRUE(after) << c.what;
    }
    EXPECT_EQ(heard, c.heard) << c.what;
    EXPECT_EQ(between, c.items.size()) << c.what;
    if (c.heard > 0) {
      EXPECT_EQ(heard_at, c.heard_at) << c.what;
    }
  }
}

// A pass under an unplaced stop ends at its first item left out only where
// a layout is noted, then or later; where the bound is closed without a note
// it goes on and its layout is the whole pass's. The stop serves one pass.
TEST(RunNestPass, AnUnplacedStopEndsThePassOnlyWhereALayoutIsNoted) {
  clear_nest_caches();
  // Two 60 x 60 squares to a 130 x 62 board, and a strip that fits no board
  // (the largest, so the first item).
  const SearchSettings settings{130, 62, 2, 0, 2, 0};
  const std::vector<NestPart> items = {part(0, rect(0, 0, 60, 60)), part(1, rect(0, 0, 60, 60)),
                                       part(9, rect(0, 0, 200, 20), {}, false)};
  auto whole = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->boards.size(), 1u);
  ASSERT_EQ(whole->unplaced, (std::vector<std::uint32_t>{9}));
  enum class Then { noted_before, closed_before, noted_while_waiting, closed_while_waiting };
  struct Case {
    const char* what;
    Then then;
    bool stops;
  };
  const Case cases[] = {
      {"a layout noted before the pass", Then::noted_before, true},
      {"closed with no layout noted", Then::closed_before, false},
      {"a layout noted while the pass waits", Then::noted_while_waiting, true},
      {"closed while the pass waits", Then::closed_while_waiting, false},
  };
  for (const Case& c : cases) {
    PassBound bound;
    if (c.then == Then::noted_before) bound.note(1, 0);
    if (c.then == Then::closed_before) bound.close();
    // The other thread speaks only once the pass has waited a while; a pass
    // that did not wait has by then run past the item left out.
    std::thread other([&] {
      if (c.then != Then::noted_while_waiting && c.then != Then::closed_while_waiting) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (c.then == Then::noted_while_waiting)
        bound.note(1, 0);
      else
        bound.close();
    });
    {
      const ScopedUnplacedStop stop(bound);
      auto pass = run_nest_pass(items, settings, {}, {}, {});
      other.join();
      ASSERT_TRUE(pass) << c.what;
      EXPECT_EQ(stop.stopped(), c.stops) << c.what;
      if (c.stops) {
        EXPECT_TRUE(pass->boards.empty()) << c.what;  // stopped at the first item
      } else {
        EXPECT_EQ(pass->boards.size(), whole->boards.size()) << c.what;
        EXPECT_EQ(pass->unplaced, whole->unplaced) << c.what;
      }
      // The stop served its one pass: the next runs whole.
      auto after = run_nest_pass(items, settings, {}, {}, {});
      ASSERT_TRUE(after) << c.what;
      EXPECT_EQ(after->boards.size(), 1u) << c.what;
    }
  }
  // With the bounds off, nothing stops.
  const ScopedOverride bounds_off(set_pass_bounds_enabled, false);
  PassBound noted;
  noted.note(1, 0);
  const ScopedUnplacedStop stop(noted);
  auto pass = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(pass);
  EXPECT_FALSE(stop.stopped());
  EXPECT_EQ(pass->boards.size(), 1u);
}

TEST(RunNestPass, ABlockThatFitsNoBoardLeavesAllItsPartsUnplaced) {
  clear_nest_caches();
  PairTable pairs;
  pairs.emplace(-2, PartPair{{}, {}, 10, 10, part(4, rect(0, 0, 5, 5)), part(7, rect(0, 0, 5, 5))});
  BlockMap blocks;
  blocks.emplace(kFirstArrayBlockId, Block{{{0, 0, part(1, rect(0, 0, 5, 5)), 0},
                                            {10, 0, nest_part_from_polygon(-2, rect(0, 0, 10, 10), true), 0}},
                                           300,
                                           300});
  const NestPart block = nest_part_from_polygon(kFirstArrayBlockId, rect(0, 0, 300, 300), true);
  auto pass = run_nest_pass({block}, {100, 100, 2, 0, 2, 0}, {}, pairs, blocks);
  ASSERT_TRUE(pass);
  EXPECT_TRUE(pass->boards.empty());
  EXPECT_EQ(pass->unplaced, (std::vector<std::uint32_t>{1, 4, 7}));
  EXPECT_EQ(pass->grouped, 2u);
}

TEST(RunNestPass, ProgressStaysBelowTheTotalAndACancelStopsThePass) {
  clear_nest_caches();
  std::vector<NestPart> items;
  for (int i = 0; i < 12; ++i) items.push_back(part(i, rect(0, 0, 20, 20)));
  const SearchSettings settings{200, 100, 2, 0, 2, 0};
  std::vector<std::uint64_t> reports;
  {
    ScopedNestProgress progress([&](std::uint64_t done, std::uint64_t total) {
      EXPECT_EQ(total, 10u);
      reports.push_back(done);
    }, 10);
    auto pass = run_nest_pass(items, settings, {}, {}, {});
    ASSERT_TRUE(pass);
    EXPECT_EQ(progress_context().done, 12u);
  }
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 9u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(std::set<std::uint64_t>(reports.begin(), reports.end()).size(), reports.size());

  // Cancelled from inside the third report: the next due report answers
  // Cancelled (or the next search does) and the pass returns nothing else.
  CancelToken token;
  int calls = 0;
  clear_nest_caches();
  auto cancelled = run_with_token(&token, [&] {
    ScopedNestProgress progress([&](std::uint64_t, std::uint64_t) {
      if (++calls == 3) token.cancel();
    }, 100);
    return run_nest_pass(items, settings, {}, {}, {});
  });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
  EXPECT_EQ(calls, 3);

  // Without a report function the count stays untouched.
  auto quiet = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(quiet);
  EXPECT_EQ(progress_context().done, 0u);
}

// A pass the memory answers whole searches nothing; cancelled, it must still
// stop rather than run to its end, and a cancel must change no later pass.
TEST(RunNestPass, ACancelStopsAPassThatMemoryAnswersWhole) {
  clear_nest_caches();
  std::vector<NestPart> items;
  for (int i = 0; i < 30; ++i) items.push_back(part(i, rect(0, 0, 20 + i % 5, 20)));
  const SearchSettings settings{120, 100, 2, 0, 2, 0};
  auto first = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(first);
  ASSERT_GT(first->boards.size(), 1u);
  const std::size_t remembered = placement_cache_size();
  ASSERT_GT(remembered, 0u);

  CancelToken token;
  token.cancel();
  auto cancelled = run_with_token(&token, [&] { return run_nest_pass(items, settings, {}, {}, {}); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
  EXPECT_EQ(placement_cache_size(), remembered);

  auto again = run_nest_pass(items, settings, {}, {}, {});
  ASSERT_TRUE(again);
  ASSERT_EQ(again->boards.size(), first->boards.size());
  for (std::size_t b = 0; b < first->boards.size(); ++b) {
    ASSERT_EQ(again->boards[b].size(), first->boards[b].size()) << "board " << b;
    for (std::size_t k = 0; k < first->boards[b].size(); ++k) {
      EXPECT_EQ(again->boards[b][k].part, first->boards[b][k].part);
      EXPECT_EQ(again->boards[b][k].position.x, first->boards[b][k].position.x);
      EXPECT_EQ(again->boards[b][k].position.y, first->boards[b][k].position.y);
      EXPECT_EQ(again->boards[b][k].turns, first->boards[b][k].turns);
    }
  }
  EXPECT_EQ(again->unplaced, first->unplaced);
}

TEST(RunNestPass, SeededSetsNestValidly) {
  clear_nest_caches();
  for (SetKind kind : {SetKind::Rectangles, SetKind::Irregular, SetKind::Pairs, SetKind::HolesAndFillers,
                       SetKind::Arrays}) {
    for (std::uint64_t seed = 0; seed < 3; ++seed) {
      const Request r = test::seeded_request(kind, seed, 28);
      auto pass = run(r);
      ASSERT_TRUE(pass) << test::set_name(kind) << " " << seed << ": " << pass.error().text();
      const NestResult result = test::as_nest_result(*pass, r.options);
      const auto problems = layout_check::check_layout(r.parts, r.options, result);
      EXPECT_TRUE(problems.empty()) << test::set_name(kind) << " seed " << seed << joined(problems);
      std::size_t placed = 0;
      for (const NestBoard& b : result.boards) placed += b.placements.size();
      EXPECT_EQ(placed + result.unplaced.size(), r.parts.size()) << test::set_name(kind) << " " << seed;
      EXPECT_TRUE(result.unplaced.empty()) << test::set_name(kind) << " " << seed;
      // Every board holds a part besides its keep-outs.
      for (const NestBoard& b : result.boards) EXPECT_FALSE(b.placements.empty());
      if (kind == SetKind::Arrays) {
        EXPECT_EQ(pass->grouped, 14u);
      }
      if (kind == SetKind::Pairs) {
        EXPECT_FALSE(r.pairs.empty());
      }
    }
  }
}

TEST(RunNestPass, HolesTakeSmallParts) {
  clear_nest_caches();
  const Request r = test::seeded_request(SetKind::HolesAndFillers, 4, 28);
  auto pass = run(r);
  ASSERT_TRUE(pass);
  // Fillers lie inside frames: some part's bounds inside another's.
  int inside = 0;
  for (const auto& board : pass->boards)
    for (const PlacedShape& a : board)
      for (const PlacedShape& b : board) {
        if (&a == &b || b.holes.empty() || a.part < 0) continue;
        const Bounds ab = ring_bounds(a.outline), bb = ring_bounds(b.outline);
        if (ab.min_x > bb.min_x && ab.max_x < bb.max_x && ab.min_y > bb.min_y && ab.max_y < bb.max_y) ++inside;
      }
  EXPECT_GT(inside, 0);
}

// The same request under every processor count, with the board caches on and
// off, the process caches cold and warm: one answer.
TEST(RunNestPass, SameResultForEveryProcessorCountAndCacheState) {
  for (SetKind kind : {SetKind::Irregular, SetKind::HolesAndFillers, SetKind::Pairs}) {
    const Request r = test::seeded_request(kind, 1, 24);
    std::optional<NestResult> reference;
    for (unsigned processors : {1u, 2u, 4u})
      for (bool board_caches : {true, false})
        for (bool warm : {false, true}) {
          ScopedOverride pinned(set_nest_processor_count_override, processors);
          ScopedOverride caches(set_board_search_caches_enabled, board_caches);
          if (!warm) clear_nest_caches();
          auto pass = run(r);
          ASSERT_TRUE(pass);
          const NestResult result = test::as_nest_result(*pass, r.options);
          if (!reference)
            reference = result;
          else
            EXPECT_EQ(result, *reference) << test::set_name(kind) << ": P " << processors << ", board caches "
                                          << board_caches << ", warm " << warm;
        }
  }
}

// A pass after an edit of one part, under the memory of the pass before set
// to carry search caches, as a stock's next nest runs: the layout is the one
// of the same pass run cold with nothing carried, and caches are carried over
// to the first searches of the boards the edit changed.
TEST(RunNestPass, SearchCachesCarriedFromThePassBeforeChangeNoLayout) {
  for (SetKind kind : {SetKind::Irregular, SetKind::HolesAndFillers, SetKind::Pairs, SetKind::Arrays}) {
    bool carried_any = false;
    for (std::uint64_t seed : {1u, 2u}) {
      const Request before = test::seeded_request(kind, seed, 28);
      // The plain parts by size: the edit makes the smallest, then a middle
      // one, a fifth narrower.
      std::vector<std::size_t> plain;
      for (std::size_t i = 0; i < before.items.size(); ++i)
        if (before.items[i].id >= 0 && !before.blocks.contains(before.items[i].id)) plain.push_back(i);
      ASSERT_FALSE(plain.empty());
      const auto area = [&](std::size_t i) {
        const geometry::Rect b = before.items[i].outline->bounds();
        return (b.max_x - b.min_x) * (b.max_y - b.min_y);
      };
      std::sort(plain.begin(), plain.end(), [&](std::size_t a, std::size_t b) { return area(a) < area(b); });
      for (const std::size_t edited : {plain.front(), plain[plain.size() / 2]}) {
        Request after = before;
        NestPart& p = after.items[edited];
        const geometry::Rect b = p.outline->bounds();
        p = part(p.id, rect(0, 0, (b.max_x - b.min_x) * 0.8, b.max_y - b.min_y));
        const std::string what = std::string(test::set_name(kind)) + " " + std::to_string(seed) + ", item " +
                                 std::to_string(edited);

        clear_nest_caches();
        std::optional<NestResult> cold;
        {
          ScopedOverride off(set_cache_carrying_enabled, false);
          auto pass = run(after);
          ASSERT_TRUE(pass) << what;
          cold = test::as_nest_result(*pass, after.options);
        }
        clear_nest_caches();
        auto memory = std::make_shared<PlacementMemory>();
        memory->set_carrying(true);
        const ScopedPlacementMemory installed(memory);
        ASSERT_TRUE(run(before)) << what;
        EXPECT_GT(carried_cache_count(), 0u) << what;
        const std::uint64_t uses = carried_cache_uses();
        auto carried = run(after);
        ASSERT_TRUE(carried) << what;
        carried_any = carried_any || carried_cache_uses() > uses;
        EXPECT_EQ(test::as_nest_result(*carried, after.options), *cold) << what;
      }
    }
    EXPECT_TRUE(carried_any) << test::set_name(kind) << ": no edit carried a cache";
  }
}

}  // namespace
}  // namespace kolvo::nest
