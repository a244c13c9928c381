// The public strip instances through the whole nest: every layout passes the
// layout check, at one processor and several.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "nest/nest_driver.h"
#include "nest/search/nest_caches.h"
#include "nest/search/worker_pool.h"
#include "nest/strip_compact.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/strip_instances.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace strip_instances_test {

using test_support::ScopedOverride;

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

// A JAKOBS1 board where a grid row a millionth of a unit off an octagon's
// slanted side could let a triangle through the placement test's nanometre of
// slack: all 25 parts, no two sharing area, at one processor and six.
TEST(StripInstances, TheJakobsBoardThatOnceOverlappedTakesEveryPartApart) {
  const test::StripInstance jakobs = test::jakobs1_overlap_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(jakobs);
  const NestOptions options = test::strip_instance_board(jakobs, jakobs.length);
  // The compaction at the end moves the parts too: a few of its moves.
  ScopedOverride compact_work(set_strip_compact_work_override, 1e7);
  for (unsigned processors : {1u, 6u}) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    clear_nest_caches();
    auto nested = nest_parts_on_boards(parts, options);
    ASSERT_TRUE(nested) << nested.error().text();
    EXPECT_EQ(nested->boards.size(), 1u) << processors;
    EXPECT_TRUE(nested->unplaced.empty()) << processors;
    const auto problems = layout_check::check_layout(parts, options, *nested);
    EXPECT_TRUE(problems.empty()) << processors << joined(problems);
  }
}

// ALBANO's parts on a board 10360 long, too short for a strip: every order
// the passes try leaves a part for a second board, and the walk over changed
// orders, which runs wherever the layout takes more boards than the parts'
// area needs, finds one that takes them all, the same at one processor and six.
TEST(StripInstances, TheOrderWalkSavesABoardOffAStrip) {
  const test::StripInstance albano = test::albano_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(albano);
  // 4900 along x and 10360 along y: the parts stand across the board's
  // length, where the plain pass leaves one over.
  NestOptions options;
  options.board_width = albano.fixed_width;
  options.board_length = 10360;
  std::optional<NestResult> first;
  for (unsigned processors : {1u, 6u}) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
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
}

// The instance nested whole on its ample strip, compaction and all at the
// shipped bound: every part on the one board, apart by the layout check, and
// the density within `points` (5 unless told) of the instance's record.
void expect_within_five_points(const test::StripInstance& instance, double points = 5) {
  const std::vector<NestPart> parts = test::strip_instance_parts(instance);
  const NestOptions options = test::strip_instance_board(instance, instance.length);
  clear_nest_caches();
  auto nested = nest_parts_on_boards(parts, options);
  ASSERT_TRUE(nested) << nested.error().text();
  ASSERT_EQ(nested->boards.size(), 1u);
  EXPECT_TRUE(nested->unplaced.empty());
  const auto problems = layout_check::check_layout(parts, options, *nested);
  EXPECT_TRUE(problems.empty()) << joined(problems);
  const double used = test::strip_used_length(instance, parts, *nested);
  EXPECT_GE(test::strip_parts_area(parts) / (instance.fixed_width * used), instance.best_density - points / 100)
      << instance.name;
}

// JAKOBS1's parts on their 40-wide strip: whole-unit squares, crosses,
// L-shapes and triangles set edge to edge, so several rows abut along the
// whole pile and no single capped attempt frees it. It reaches 0.872 on the
// strip benchmark after two compactions (0.850 after one; 0.817, 7.4 points
// behind the record, with every attempt after the third from a kicked clean
// pile; 0.827 with every congruent turn tried).
TEST(StripInstances, TheJakobsStripComesWithinFivePointsOfItsRecord) {
  expect_within_five_points(test::jakobs1_instance());
}

// A drawn instance of few small convex parts (fu_like_instance): the nest
// leaves density 0.746, one compaction 0.851 at the shipped seed and two 0.851
// on the strip benchmark (0.857 with the cube of the share of the bound),
// within 5 points of the densest layout a long search found (0.8763).
TEST(StripInstances, ADrawnStripOfSmallConvexPartsKeepsItsDensityFloor) {
  expect_within_five_points(test::fu_like_instance());
}

// Piles one compaction leaves just past five points behind, compacted twice:
// 20 strongly concave parts at the shipped seed (5.10 behind after one, whose
// clean pile a whole bound more did not shorten; the second from the search's
// pile is kept), and JAKOBS1 at another seed (5.14; the second goes on from
// the first's pile). The concave pile stays a point inside the five: 3.22
// behind with the power 2.5, 4.97 with the cube.
TEST(StripInstances, PilesCompactedTwiceComeWithinFivePointsOfTheirRecords) {
  struct Case {
    test::StripInstance (*make)();
    std::optional<std::uint64_t> seed;
    double points;
  };
  for (const Case& c : {Case{test::mao_like_instance, std::nullopt, 4}, Case{test::jakobs1_instance, 2, 5}}) {
    ScopedOverride seed(set_strip_compact_seed_override, c.seed);
    expect_within_five_points(c.make(), c.points);
  }
}

// A sliver on the JAKOBS1 board: the octagon (part 22) and the half-turned
// triangle (part 2) placed to share about 2e-6 of area, which the check names
// with both engines; a hundred nanometres apart along x they pass.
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
