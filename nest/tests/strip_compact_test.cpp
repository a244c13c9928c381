// The compaction of a strip on a pile of four squares in a row of three and
// one on top, which fit two by two, on a loose row of twelve parts, on rows
// of wedge-ended bands that fit closer with every other one turned, and on
// seeded strips nested in full; and the compaction kept for the same pile.
#include "nest/strip_compact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace strip_compact_test {

using test_support::ScopedOverride;

// The compaction with nothing kept from an earlier one: these tests judge the
// rounds themselves, at each processor count, bound and cancel.
Result<PassResult, NestError> fresh_compact_strip(const PassResult& best, const std::vector<NestPart>& parts,
                                                  const SearchSettings& settings,
                                                  const std::vector<KeepOut>& keep_outs, double steps) {
  clear_nest_caches();
  return compact_strip(best, parts, settings, keep_outs, steps);
}

// A strip 1000 along x and 100 across; without spacing, 50-squares at
// (0, 0), (50, 0), (100, 0) and (0, 50).
struct Fixture {
  std::vector<NestPart> parts;
  SearchSettings settings{1000, 100, 0, 0, 0, 0};
  NestOptions options;
  PassResult pile;

  // one_outline: the four parts are copies of one outline.
  explicit Fixture(double spacing = 0, bool one_outline = false) {
    settings.spacing = spacing;
    options.board_width = settings.area_width;
    options.board_length = settings.area_length;
    options.spacing = spacing;
    // Squares a spacing smaller than half the strip's width, a spacing apart.
    const double side = 50 - spacing / 2;
    const Point corners[] = {{0, 0}, {side + spacing, 0}, {2 * (side + spacing), 0}, {0, side + spacing}};
    for (std::int32_t id = 0; id < 4; ++id) {
      parts.push_back(one_outline && id > 0 ? parts.front()
                                            : nest_part_from_polygon(id, *geometry::Polygon::rect(0, 0, side, side), false));
      parts.back().id = id;
    }
    std::vector<PlacedShape> board;
    for (std::size_t i = 0; i < 4; ++i) board.push_back(*place_through_transform(parts[i], {corners[i], {}, 0, 0}));
    pile.boards.push_back(std::move(board));
  }
};

// Twelve L-shapes and trapezoids, 20 to 45 across, standing 60 apart in one
// row along the strip: a pile with room in many places, where chains of
// different draws reach different piles.
struct LooseRow {
  std::vector<NestPart> parts;
  SearchSettings settings{1000, 100, 0, 0, 0, 0};
  NestOptions options;
  PassResult pile;

  LooseRow() {
    settings.spacing = 1;
    options.board_width = settings.area_width;
    options.board_length = settings.area_length;
    options.spacing = settings.spacing;
    std::mt19937_64 draws(7);
    std::uniform_real_distribution<double> size(20, 45);
    std::vector<PlacedShape> board;
    for (std::int32_t id = 0; id < 12; ++id) {
      const double w = size(draws), h = size(draws), t = std::fmin(w, h) / 3;
      const geometry::Polygon shape = id % 2 == 0 ? test::ring({{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}})
                                                  : test::ring({{0, 0}, {w, 0}, {w - t, h}, {t, h}});
      parts.push_back(nest_part_from_polygon(id, shape, true));
      board.push_back(*place_through_transform(parts.back(), {{60.0 * id, 0}, {}, 0, 0}));
    }
    pile.boards.push_back(std::move(board));
  }
};

// Rows across a strip 100 wide of wedge-ended bands, each split into a lower
// and an upper half: 40 along at the bottom, 40 - slant at the top, standing
// one after another in the same turn, so that a wedge gap is left between
// each two. The bands fit closer with every other one turned half round,
// which a half turned alone does not give: a pile where the attempts stall
// and the kicked ones (a band of parts turned together) run.
struct WedgeRows {
  std::vector<NestPart> parts;
  SearchSettings settings{1000, 100, 0, 0, 0, 0};
  NestOptions options;
  PassResult pile;

  explicit WedgeRows(int bands, double slant = 20) {
    options.board_width = settings.area_width;
    options.board_length = settings.area_length;
    const double d = 40;
    const geometry::Polygon halves[] = {test::ring({{0, 0}, {d, 0}, {d, 50}, {slant / 2, 50}}),
                                        test::ring({{slant / 2, 0}, {d, 0}, {d, 50}, {slant, 50}})};
    std::vector<PlacedShape> board;
    for (int b = 0; b < bands; ++b)
      for (int h = 0; h < 2; ++h) {
        parts.push_back(nest_part_from_polygon(static_cast<std::int32_t>(parts.size()), halves[h], false));
        board.push_back(*place_through_transform(parts.back(), {{b * d + h * slant / 2, 50.0 * h}, {}, 0, 0}));
      }
    pile.boards.push_back(std::move(board));
  }
};

// Compacts the pile at each processor count in turn: every answer keeps one
// board with every part, passes the layout check and has the placements of
// the first; gives the first answer's reach (0 when it failed).
template <typename Pile>
double compact_alike(const Pile& f, std::initializer_list<unsigned> counts, const std::string& label) {
  std::optional<NestResult> first;
  double reach = 0;
  for (unsigned processors : counts) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    auto compacted = fresh_compact_strip(f.pile, f.parts, f.settings, {}, 10);
    pinned.change(std::nullopt);
    EXPECT_TRUE(compacted) << label << (compacted ? "" : compacted.error().text());
    if (!compacted) return 0;
    EXPECT_EQ(compacted->boards.size(), 1u) << label;
    EXPECT_EQ(compacted->boards.front().size(), f.parts.size()) << label;
    const NestResult result = test::as_nest_result(*compacted, f.options);
    const auto problems = layout_check::check_layout(f.parts, f.options, result);
    EXPECT_TRUE(problems.empty()) << label << " at " << processors << (problems.empty() ? "" : ": " + problems.front());
    if (!first) {
      first = result;
      reach = test::pile_reach(*compacted);
    } else {
      EXPECT_EQ(result.boards.front().placements, first->boards.front().placements) << label << " at " << processors;
    }
  }
  return reach;
}

// The square on the end is pushed into the free corner: the pile ends about
// 100 along (or as the spacing allows), no two parts share area or come
// closer than the spacing, and the answer is the same at one processor and six.
TEST(CompactStrip, ThePileShortensWithoutOverlapAtAnyProcessorCount) {
  ScopedOverride compact_work(set_strip_compact_work_override, 1e7);
  for (double spacing : {0.0, 2.0}) {
    const double reach = compact_alike(Fixture(spacing), {1u, 6u}, "spacing " + std::to_string(spacing));
    EXPECT_GT(reach, 0);
    EXPECT_LT(reach, 101) << spacing;
  }
}

// Copies of one outline, with a bound that leaves many attempts to fail once
// the pile is as short as it gets: the answer is still the short clean pile,
// and the same at one processor and six.
TEST(CompactStrip, CopiesOfOneOutlineShortenTheSameAfterFailedAttempts) {
  ScopedOverride compact_work(set_strip_compact_work_override, 3e7);
  const Fixture f(0, true);
  ASSERT_EQ(f.parts[0].outline.get(), f.parts[3].outline.get());
  const double reach = compact_alike(f, {1u, 6u}, "copies");
  EXPECT_GT(reach, 0);
  EXPECT_LT(reach, 101);
}

// Three discs of 80 corners and a 50-square in a row of three and one on top:
// pairs of outlines with that many corners between them are priced by their
// sample points and the others by their no-fit polygons, in one pile; the
// square on the end still goes into the free corner without overlap.
TEST(CompactStrip, ManyCorneredOutlinesShortenByTheirSamplePoints) {
  ScopedOverride compact_work(set_strip_compact_work_override, 1e7);
  Fixture f;
  Ring disc;
  for (int k = 0; k < 80; ++k) {
    const double a = 2 * M_PI * k / 80;
    disc.push_back({25 + 25 * std::cos(a), 25 + 25 * std::sin(a)});
  }
  for (std::int32_t id : {0, 1, 3}) {
    f.parts[static_cast<std::size_t>(id)] = nest_part_from_polygon(id, test::ring(disc), false);
    f.pile.boards.front()[static_cast<std::size_t>(id)] =
        *place_through_transform(f.parts[static_cast<std::size_t>(id)], {id == 3 ? Point{0, 50} : Point{50.0 * id, 0}, {}, 0, 0});
  }
  const double reach = compact_alike(f, {1u, 6u}, "discs");
  EXPECT_GT(reach, 0);
  EXPECT_LT(reach, 101);
}

// The loose row closes up into a shorter pile with no two parts closer than
// the spacing, the same one at one processor, three (the chains shared
// unevenly), six and fifteen (rounds run ahead on the processors the chains
// leave).
TEST(CompactStrip, TheLooseRowClosesUpTheSameAtAnyProcessorCount) {
  ScopedOverride compact_work(set_strip_compact_work_override, 3e6);
  const LooseRow f;
  const double reach = compact_alike(f, {1u, 3u, 6u, 15u}, "loose row");
  EXPECT_GT(reach, 0);
  EXPECT_LT(reach, 0.9 * test::pile_reach(f.pile));
}

// The loose row under small bounds, where the first attempts at large cuts
// fail after long runs: as an attempt gets at most a share of the whole
// bound, the failed ones leave the later attempts the work they need, and the
// row closes up further than when the failures took most of it (about 159,
// 153 and 126 long at these bounds). The same at one processor and six.
TEST(CompactStrip, FailedAttemptsLeaveWorkForTheLaterOnes) {
  const LooseRow f;
  const struct {
    double bound, most;
  } cases[] = {{1e6, 157}, {3e6, 148}, {1e7, 124}};
  for (const auto& [bound, most] : cases) {
    ScopedOverride compact_work(set_strip_compact_work_override, bound);
    const double reach = compact_alike(f, {1u, 6u}, "bound " + std::to_string(bound));
    EXPECT_GT(reach, 0) << bound;
    EXPECT_LT(reach, most) << bound;
  }
}

// Six steep wedge rows close up from 240 to about 170 (bands turned half
// round): past the first clean piles the attempts fail in a row, and the
// kicked piles get past the stall, which the rounds from the stalled pile
// alone leave about 185 long. The answer is clean and the same at one
// processor, three, six and fifteen.
TEST(CompactStrip, AStalledPileIsKickedTheSameAtAnyProcessorCount) {
  ScopedOverride compact_work(set_strip_compact_work_override, 3e7);
  const WedgeRows f(6, 30);
  ASSERT_NEAR(test::pile_reach(f.pile), 240, 1e-9);
  const double reach = compact_alike(f, {1u, 3u, 6u, 15u}, "wedge rows");
  EXPECT_GT(reach, 0);
  EXPECT_LT(reach, 177);
}

// The loose row stood along y on a strip 100 across, with a keep-out in the
// free room beside it: the pile closes up along y, keeps off the keep-out and
// is the same at one processor and six.
TEST(CompactStrip, ARowAlongYClosesUpBesideAKeepOut) {
  ScopedOverride compact_work(set_strip_compact_work_override, 3e6);
  const LooseRow row;
  SearchSettings settings{100, 1000, row.settings.spacing, 0, 0, 0};
  NestOptions options = row.options;
  options.board_width = settings.area_width;
  options.board_length = settings.area_length;
  options.keep_outs = {{55, 150, 45, 200}};
  PassResult pile;
  pile.boards.emplace_back();
  for (std::size_t id = 0; id < row.parts.size(); ++id)
    pile.boards.front().push_back(*place_through_transform(row.parts[id], {{0, 60.0 * static_cast<double>(id)}, {}, 0, 0}));
  const auto reach_along_y = [](const PassResult& pass) {
    double far = 0;
    for (const PlacedShape& s : pass.boards.front())
      for (const Point& p : s.footprint) far = std::fmax(far, p.y);
    return far;
  };
  std::optional<NestResult> first;
  for (unsigned processors : {1u, 6u}) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    auto compacted = fresh_compact_strip(pile, row.parts, settings, options.keep_outs, 10);
    pinned.change(std::nullopt);
    ASSERT_TRUE(compacted) << compacted.error().text();
    ASSERT_EQ(compacted->boards.size(), 1u);
    EXPECT_LT(reach_along_y(*compacted), 0.9 * reach_along_y(pile)) << processors;
    const NestResult result = test::as_nest_result(*compacted, options);
    const auto problems = layout_check::check_layout(row.parts, options, result);
    EXPECT_TRUE(problems.empty()) << processors << (problems.empty() ? "" : ": " + problems.front());
    if (!first) {
      first = result;
    } else {
      EXPECT_EQ(result.boards.front().placements, first->boards.front().placements);
    }
  }
}

// Under bounds so small that many attempts run out of work, the rounds run
// ahead of the one being decided start before the work spent ahead of them
// is known; some of their chains end clean past the share they turn out to
// have and must count as failed. The answer is the same at one processor,
// two, six and fifteen.
TEST(CompactStrip, TightBoundsGiveTheSameAnswerAtAnyProcessorCount) {
  const LooseRow loose;
  const WedgeRows wedges(4);
  for (double bound : {3e5, 1e6, 8e6}) {
    ScopedOverride compact_work(set_strip_compact_work_override, bound);
    const std::string label = "bound " + std::to_string(bound);
    EXPECT_GT(compact_alike(loose, {1u, 2u, 6u, 15u}, "loose row, " + label), 0);
    EXPECT_GT(compact_alike(wedges, {1u, 2u, 6u, 15u}, "wedge rows, " + label), 0);
  }
}

// Left as it is: two boards, a zero bound, and a pile that cannot shorten
// (a keep-out fills the free corner).
TEST(CompactStrip, LeavesWhatItCannotShortenAlone) {
  const Fixture f;
  PassResult two = f.pile;
  two.boards.push_back({});
  auto kept = fresh_compact_strip(two, f.parts, f.settings, {}, 10);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->boards.size(), 2u);
  EXPECT_NEAR(test::pile_reach(*kept), 150, 1e-9);

  ScopedOverride compact_work(set_strip_compact_work_override, 0.0);
  auto unbounded = fresh_compact_strip(f.pile, f.parts, f.settings, {}, 10);
  compact_work.change(std::nullopt);
  ASSERT_TRUE(unbounded);
  EXPECT_NEAR(test::pile_reach(*unbounded), 150, 1e-9);

  PassResult blocked = f.pile;
  const std::vector<KeepOut> keep_outs{{50, 50, 100, 50}};
  for (PlacedShape& s : keep_out_shapes(keep_outs)) blocked.boards.front().insert(blocked.boards.front().begin(), s);
  compact_work.change(2e6);
  auto full = fresh_compact_strip(blocked, f.parts, f.settings, keep_outs, 10);
  compact_work.change(std::nullopt);
  ASSERT_TRUE(full);
  EXPECT_NEAR(test::pile_reach(*full), 150, 1e-9);
}

// The compaction counts no more than its steps and rises steadily; a
// cancelled token ends it with Cancelled.
TEST(CompactStrip, CountsItsStepsAndStopsOnACancel) {
  const Fixture f;
  std::vector<std::uint64_t> reports;
  {
    ScopedNestProgress progress([&](std::uint64_t done, std::uint64_t) { reports.push_back(done); }, 100);
    auto compacted = fresh_compact_strip(f.pile, f.parts, f.settings, {}, 40);
    ASSERT_TRUE(compacted);
    EXPECT_LE(progress_context().done, 40u);
    EXPECT_GT(progress_context().done, 0u);
  }
  EXPECT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

  CancelToken token;
  token.cancel();
  auto cancelled = run_with_token(&token, [&] { return fresh_compact_strip(f.pile, f.parts, f.settings, {}, 10); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
}

// A cancel while the chains run (on the first round's report, with work
// enough left for many rounds) ends them all with Cancelled, on one
// processor and on several.
TEST(CompactStrip, ACancelWhileTheChainsRunEndsThemAll) {
  ScopedOverride compact_work(set_strip_compact_work_override, 1e9);
  const LooseRow f;
  for (unsigned processors : {1u, 6u}) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    CancelToken token;
    int reports = 0;
    ScopedNestProgress progress(
        [&](std::uint64_t, std::uint64_t) {
          ++reports;
          token.cancel();
        },
        1000);
    auto compacted = run_with_token(&token, [&] { return fresh_compact_strip(f.pile, f.parts, f.settings, {}, 900); });
    ASSERT_FALSE(compacted) << processors;
    EXPECT_TRUE(compacted.error().is_cancelled()) << processors;
    EXPECT_EQ(reports, 1) << processors;
  }
}

// A cancel once the pile is as short as it gets and the rounds start from
// kicked piles (the squares reach 100 within a few rounds; three failed ones
// later every chain is kicked) ends the compaction with Cancelled on the
// report it came on, on one processor and on several.
TEST(CompactStrip, ACancelDuringTheKickedRoundsEndsThem) {
  ScopedOverride compact_work(set_strip_compact_work_override, 1e9);
  const Fixture f;
  for (unsigned processors : {1u, 6u}) {
    for (int at : {12, 30}) {
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      CancelToken token;
      int reports = 0;
      ScopedNestProgress progress(
          [&](std::uint64_t, std::uint64_t) {
            if (++reports == at) token.cancel();
          },
          1u << 20);
      auto compacted =
          run_with_token(&token, [&] { return fresh_compact_strip(f.pile, f.parts, f.settings, {}, 1u << 20); });
      ASSERT_FALSE(compacted) << processors << " at " << at;
      EXPECT_TRUE(compacted.error().is_cancelled()) << processors << " at " << at;
      EXPECT_EQ(reports, at) << processors;
    }
  }
}

// Two copies of one 60 x 30 plate, the first held to half turns, the second
// free to take quarter turns and standing turned, 30 x 60, far along the
// strip: the turned copy comes up beside the first (the pile about 90 long,
// not 230), in the turn its own permission gives it.
TEST(CompactStrip, CopiesOfOneOutlineKeepTheirOwnTurns) {
  ScopedOverride compact_work(set_strip_compact_work_override, 3e6);
  const Fixture base;
  std::vector<NestPart> parts;
  parts.push_back(nest_part_from_polygon(0, *geometry::Polygon::rect(0, 0, 60, 30), false));
  parts.push_back(parts.front());
  parts.back().id = 1;
  parts.back().may_quarter_turn = true;
  PassResult pile;
  pile.boards.push_back({});
  pile.boards.front().push_back(*place_through_transform(parts[0], {{0, 0}, {}, 0, 0}));
  pile.boards.front().push_back(*place_through_transform(parts[1], {{200, 0}, {}, 1, 0}));
  ASSERT_NEAR(test::pile_reach(pile), 230, 1e-9);
  auto compacted = fresh_compact_strip(pile, parts, base.settings, {}, 10);
  compact_work.change(std::nullopt);
  ASSERT_TRUE(compacted) << compacted.error().text();
  EXPECT_LT(test::pile_reach(*compacted), 95);
  const NestResult result = test::as_nest_result(*compacted, base.options);
  EXPECT_TRUE(layout_check::check_layout(parts, base.options, result).empty());
  for (const Placement& at : result.boards.front().placements) {
    if (at.part == 0) {
      EXPECT_EQ(at.turns % 2, 0);
    }
  }
}

// A compaction is kept under its pile, settings, bound and seed. The same pile
// again, under other part ids or with another memory installed, takes the
// kept answer without rounds; a pile changed in one piece's place or spacing,
// another seed or another bound runs rounds of its own. Every answer is the
// one fresh rounds give.
TEST(KeptCompaction, TheSamePileTakesTheKeptAnswerAndAChangedOneItsOwnRounds) {
  ScopedOverride compact_work(set_strip_compact_work_override, 2e6);
  const LooseRow row;
  struct Case {
    const char* label = "";
    std::int32_t id_shift = 0;
    double moved = 0;        // the last piece moved this far along the strip
    double spacing = 1;      // the settings' spacing (the row's is 1)
    std::optional<std::uint64_t> seed = std::nullopt;
    double bound = 2e6;
    bool own_memory = false;  // a design's memory installed, the process-wide one holding the pile
    bool kept = true;
  };
  const Case cases[] = {
      {.label = "the same pile"},
      {.label = "other part ids", .id_shift = 100},
      {.label = "another memory installed", .own_memory = true},
      {.label = "one piece moved", .moved = 5, .kept = false},
      {.label = "another spacing", .spacing = 1.5, .kept = false},
      {.label = "another seed", .seed = 99, .kept = false},
      {.label = "another bound", .bound = 3e6, .kept = false},
  };
  // Placements under the row's own ids.
  const auto placements = [&](const PassResult& pile, std::int32_t shift) {
    NestResult r = test::as_nest_result(pile, row.options);
    for (Placement& p : r.boards.front().placements) p.part -= shift;
    return r.boards.front().placements;
  };
  for (const Case& c : cases) {
    std::vector<NestPart> parts = row.parts;
    PassResult pile = row.pile;
    for (NestPart& p : parts) p.id += c.id_shift;
    for (PlacedShape& s : pile.boards.front()) s.part += c.id_shift;
    if (c.moved != 0) {
      PlacedShape& last = pile.boards.front().back();
      for (Point& q : last.footprint) q.x += c.moved;
      last.outline = last.footprint;
      last.position.x += c.moved;
      last.core_source = nullptr;
    }
    SearchSettings settings = row.settings;
    settings.spacing = c.spacing;
    const auto run = [&] {
      ScopedOverride seed(set_strip_compact_seed_override, c.seed);
      ScopedOverride work(set_strip_compact_work_override, c.bound);
      return compact_strip(pile, parts, settings, {}, 10);
    };
    // Fresh rounds first, for the answer every run must give.
    clear_nest_caches();
    auto fresh = run();
    ASSERT_TRUE(fresh) << c.label << ": " << fresh.error().text();
    // Then the row as it stands, kept, and the case's pile after it.
    clear_nest_caches();
    ASSERT_TRUE(compact_strip(row.pile, row.parts, row.settings, {}, 10));
    std::shared_ptr<PlacementMemory> own = make_placement_memory();
    std::optional<ScopedPlacementMemory> installed;
    if (c.own_memory) installed.emplace(own);
    const std::uint64_t uses = kept_compaction_uses();
    auto again = run();
    ASSERT_TRUE(again) << c.label << ": " << again.error().text();
    EXPECT_EQ(kept_compaction_uses() - uses, c.kept ? 1u : 0u) << c.label;
    EXPECT_EQ(placements(*again, c.id_shift), placements(*fresh, c.id_shift)) << c.label;
    const auto problems = layout_check::check_layout(parts, row.options, test::as_nest_result(*again, row.options));
    EXPECT_TRUE(problems.empty()) << c.label << (problems.empty() ? "" : ": " + problems.front());
    if (c.own_memory) {
      EXPECT_EQ(own->compaction_count(), 1u) << c.label << ": the hit is copied into the installed memory";
    }
  }
  clear_nest_caches();
}

// The seeds StripSweep runs: KOLVO_STRIP_SWEEP=FIRST:COUNT, else the first six.
std::pair<std::uint64_t, std::uint64_t> sweep_seeds() {
  const char* v = std::getenv("KOLVO_STRIP_SWEEP");
  if (!v) return {0, 6};
  char* end = nullptr;
  const std::uint64_t first = std::strtoull(v, &end, 10);
  if (!end || *end != ':') return {0, 6};
  return {first, std::strtoull(end + 1, nullptr, 10)};
}

// How far along the strip the answer's first board is used.
double used_length(const std::vector<NestPart>& parts, const NestResult& r) {
  if (r.boards.empty()) return 0;
  auto [placed, problems] = layout_check::place_parts(parts, r.boards.front().placements);
  EXPECT_TRUE(problems.empty());
  double far = 0;
  for (const layout_check::PlacedPart& p : placed) far = std::fmax(far, p.outline.bounds().max_x);
  return far;
}

// Seeded strips nested in full, compaction and all: the seeded kinds without
// holes (a holed pile is never compacted), some copies of one outline, some
// parts free to take quarter turns, on strips 100 to 200 across at spacings
// from none to 10 mm, with and without margins and a keep-out. Every answer
// puts every part on one board, passes the layout check, and is never longer
// than without the compaction, which shortens at least half (four of CI's six;
// two were the placement test required both ways round).
// KOLVO_STRIP_SWEEP=FIRST:COUNT runs other seeds (scripts/strip_sweep.sh runs
// many at a larger bound).
TEST(StripSweep, SeededStripsCompactWithoutOverlap) {
  const auto [first, count] = sweep_seeds();
  ASSERT_GT(count, 0u);
  const char* bound_set = std::getenv("KOLVO_STRIP_SWEEP_WORK");
  const double bound = bound_set ? std::atof(bound_set) : 3e6;
  int shorter = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    std::mt19937_64 rng(seed);
    NestOptions o;
    const double widths[] = {100, 150, 200};
    const double spacings[] = {0, 0.1, 3.4, 10};
    o.board_length = widths[rng() % 3];
    o.board_width = 12 * o.board_length;
    o.spacing = spacings[rng() % 4];
    o.spacing_b = o.spacing;
    o.margin = (rng() % 2) * 5.0;
    o.in_hole_clearance = 1;
    if (rng() % 2 == 0)
      o.keep_outs.push_back({std::uniform_real_distribution<double>(0, 300)(rng),
                             std::uniform_real_distribution<double>(0, o.board_length - 20)(rng), 30, 20});
    std::vector<NestPart> parts;
    const int n = 8 + static_cast<int>(rng() % 10);
    while (static_cast<int>(parts.size()) < n) {
      const auto id = static_cast<std::int32_t>(parts.size());
      NestPart p = !parts.empty() && rng() % 4 == 0 ? parts.back() : test::random_part(id, rng);
      if (p.holes && !p.holes->empty()) continue;
      p.id = id;
      p.may_quarter_turn = rng() % 2 == 0;
      parts.push_back(std::move(p));
    }
    const std::string label = "seed " + std::to_string(seed);
    ScopedOverride compact_work(set_strip_compact_work_override, 0);
    auto loose = nest_parts_on_boards(parts, o);
    compact_work.change(bound);
    auto nested = nest_parts_on_boards(parts, o);
    compact_work.change(std::nullopt);
    ASSERT_TRUE(loose) << label << ": " << loose.error().text();
    ASSERT_TRUE(nested) << label << ": " << nested.error().text();
    ASSERT_EQ(loose->boards.size(), 1u) << label;
    EXPECT_EQ(nested->boards.size(), 1u) << label;
    EXPECT_TRUE(nested->unplaced.empty()) << label;
    const auto problems = layout_check::check_layout(parts, o, *nested);
    EXPECT_TRUE(problems.empty()) << label << (problems.empty() ? "" : ": " + problems.front());
    const double before = used_length(parts, *loose), after = used_length(parts, *nested);
    EXPECT_LE(after, before + 1e-9) << label;
    if (after < before - 1e-6) ++shorter;
  }
  EXPECT_GE(2 * shorter, static_cast<int>(count)) << shorter << " of " << count << " piles shortened";
}

}  // namespace strip_compact_test
}  // namespace kolvo::nest
