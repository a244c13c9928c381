// The public strip instances through the whole nest: every layout passes the
// layout check, at one processor and several.
#include <gtest/gtest.h>

#include "base/cancellation.h"

#include <optional>
#include <string>

#include "nest/nest_driver.h"
#include "nest/nest_search.h"
#include "nest/progress.h"
#include "nest/search/nest_caches.h"
#include "nest/search/obstacle.h"
#include "nest/search/worker_pool.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/strip_instances.h"

namespace kolvo::nest {
namespace strip_instances_test {

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

// The JAKOBS1 board on which a triangle stood a millionth of a unit into an octagon's
// slanted side (a grid row that close to it, which the placement test's
// nanometre of slack let through) takes all 25 parts with no two sharing area,
// at one processor and six.
TEST(StripInstances, TheJakobsBoardThatOnceOverlappedTakesEveryPartApart) {
  const test::StripInstance jakobs = test::jakobs1_overlap_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(jakobs);
  const NestOptions options = test::strip_instance_board(jakobs, jakobs.length);
  // The compaction at the end moves the parts too: a few of its moves.
  set_strip_compact_work_override(1e7);
  for (unsigned processors : {1u, 6u}) {
    set_nest_processor_count_override(processors);
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    EXPECT_EQ(nested->boards.size(), 1u) << processors;
    EXPECT_TRUE(nested->unplaced.empty()) << processors;
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << processors << joined(problems);
  }
  set_nest_processor_count_override(std::nullopt);
  set_strip_compact_work_override(std::nullopt);
}

// ALBANO's parts on a board 10360 long, too short for a strip: every order
// the passes try leaves a part for a second board, and the walk over changed
// orders, which runs wherever the layout takes more boards than the parts'
// area needs, finds one that takes them all, the same at one processor and six.
TEST(StripInstances, TheOrderWalkSavesABoardOffAStrip) {
  const test::StripInstance albano = test::albano_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(albano);
  const NestOptions options = test::strip_instance_board(albano, 10360);
  std::optional<NestResult> first;
  for (unsigned processors : {1u, 6u}) {
    set_nest_processor_count_override(processors);
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    EXPECT_EQ(nested->boards.size(), 1u) << processors;
    EXPECT_TRUE(nested->unplaced.empty()) << processors;
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << processors << joined(problems);
    if (!first) {
      first = std::move(*nested);
    } else {
      ASSERT_EQ(nested->boards.size(), first->boards.size());
      for (std::size_t b = 0; b < first->boards.size(); ++b)
        EXPECT_EQ(nested->boards[b].placements, first->boards[b].placements) << b;
    }
  }
  set_nest_processor_count_override(std::nullopt);
}

// TROUSERS's four long strips, placed after the legs by the largest-first
// order, each take a band at the pile's end; spread among the legs, the first
// nest reaches less far than any order the walk finds, and the search keeps
// that layout (the packing of the strip's end and the compaction are off, so
// the answer is the first nest's), the same at one processor and six.
TEST(StripInstances, TrousersLongStripsSpreadAmongTheLegsShortenTheFirstNest) {
  const test::StripInstance trousers = test::trousers_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(trousers);
  const NestOptions options = test::strip_instance_board(trousers, trousers.length);
  const SearchSettings settings = search_settings_of(options);
  auto work = make_work_list(parts, options.spacing);
  ASSERT_TRUE(work);
  const std::vector<NestPart> spread = spread_long_parts(sorted_nest_parts(work->items), trousers.fixed_width);
  ASSERT_EQ(spread.size(), work->items.size());
  clear_nest_caches();
  auto plain = run_nest_pass(work->items, settings, {}, work->pairs, {});
  auto spread_pass = run_nest_pass_in_order(spread, settings, {}, work->pairs, {});
  ASSERT_TRUE(plain && spread_pass);
  ASSERT_EQ(spread_pass->boards.size(), 1u);
  const double spread_reach = last_board_reach(*spread_pass, false);
  EXPECT_LT(spread_reach, last_board_reach(*plain, false) - 1);
  set_strip_end_work_override(0.0);
  set_strip_compact_work_override(0.0);
  std::optional<NestResult> first;
  for (unsigned processors : {1u, 6u}) {
    set_nest_processor_count_override(processors);
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    ASSERT_EQ(nested->boards.size(), 1u) << processors;
    EXPECT_LE(test::strip_used_length(parts, *nested), spread_reach + 0.001) << processors;
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << processors << joined(problems);
    if (!first) {
      first = std::move(*nested);
    } else {
      EXPECT_EQ(nested->boards[0].placements, first->boards[0].placements);
    }
  }
  set_nest_processor_count_override(std::nullopt);
  set_strip_end_work_override(std::nullopt);
  set_strip_compact_work_override(std::nullopt);
}

// The pass with TROUSERS's long strips spread is the search's last here (the
// packing and the compaction are off): a cancel once it has started ends the
// search with Cancelled rather than with the walk's layout.
TEST(StripInstances, ACancelDuringTheSpreadPassEndsTheSearch) {
  const test::StripInstance trousers = test::trousers_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(trousers);
  const SearchSettings settings = search_settings_of(test::strip_instance_board(trousers, trousers.length));
  auto work = make_work_list(parts, 0);
  ASSERT_TRUE(work);
  set_strip_end_work_override(0.0);
  set_strip_compact_work_override(0.0);
  std::uint64_t passes = 0;
  {
    clear_nest_caches();
    ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, parts.size());
    ASSERT_TRUE(nest_search(parts, work->items, work->pairs, settings, {}));
    passes = progress_context().passes;
  }
  clear_nest_caches();
  CancelToken token;
  auto found = run_with_token(&token, [&] {
    ScopedNestProgress progress(
        [&](std::uint64_t, std::uint64_t) {
          if (progress_context().passes >= passes) token.cancel();
        },
        parts.size());
    return nest_search(parts, work->items, work->pairs, settings, {});
  });
  set_strip_end_work_override(std::nullopt);
  set_strip_compact_work_override(std::nullopt);
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().is_cancelled());
}

// The pair that overlapped, as the nest placed it: the octagon (part 22) and
// the half-turned triangle (part 2) share about 2e-6 of area, which the check
// names with both engines; a hundred nanometres apart along x they pass.
TEST(StripInstances, TheLayoutCheckNamesTheOldSliver) {
  const test::StripInstance jakobs = test::jakobs1_overlap_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(jakobs);
  const NestOptions options = test::strip_instance_board(jakobs, jakobs.length);
  const Placement octagon{19.333447920719774, 0, 22, 0};
  for (const auto& [triangle_x, overlaps] : {std::pair{21.333446920719773, true}, std::pair{21.3335, false}}) {
    auto [placed, failures] = layout_check::place_parts(parts, {octagon, {triangle_x, 4, 2, 2}});
    ASSERT_TRUE(failures.empty());
    const auto problems = layout_check::check_board(placed, options);
    EXPECT_EQ(problems.size(), overlaps ? 2u : 0u) << triangle_x << joined(problems);
  }
}

}  // namespace strip_instances_test
}  // namespace kolvo::nest
