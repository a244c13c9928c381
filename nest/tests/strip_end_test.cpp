// The packing of a strip's end after the search, on a pile with a part left
// out at the far end beside a hole it fits.
#include "nest/strip_end.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/cancellation.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/nest_caches.h"
#include "nest/search/worker_pool.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace strip_end_test {

using test_support::ScopedOverride;

// A strip 1000 along x and 100 across; three 50-squares fill its start but for
// one corner, a fourth stands alone at x 300, a 20 x 100 bar beside them.
struct Fixture {
  std::vector<NestPart> parts;
  SearchSettings settings{1000, 100, 0, 0, 0, 0};
  NestOptions options;
  PassResult pile;

  Fixture() {
    options.board_width = settings.area_width;
    options.board_length = settings.area_length;
    const Point corners[] = {{0, 0}, {0, 50}, {50, 0}, {300, 0}};
    for (std::int32_t id = 0; id < 4; ++id)
      parts.push_back(nest_part_from_polygon(id, *geometry::Polygon::rect(0, 0, 50, 50), false));
    parts.push_back(nest_part_from_polygon(4, *geometry::Polygon::rect(0, 0, 20, 100), false));
    std::vector<PlacedShape> board;
    for (std::size_t i = 0; i < 4; ++i) board.push_back(*place_through_transform(parts[i], {corners[i], {}, 0, 0}));
    board.push_back(*place_through_transform(parts[4], {{100, 0}, {}, 0, 0}));
    pile.boards.push_back(std::move(board));
  }
};

// The lone square goes into the corner: the pile ends at the bar, 120 along,
// every part on the board and none sharing area, the same at one processor and six.
TEST(PackStripEnd, TheLoneSquareGoesIntoTheHoleItFits) {
  const Fixture f;
  std::optional<NestResult> first;
  for (unsigned processors : {1u, 6u}) {
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    clear_nest_caches();
    auto packed = pack_strip_end(f.pile, f.parts, f.settings, {}, 10);
    ASSERT_TRUE(packed) << packed.error().text();
    ASSERT_EQ(packed->boards.size(), 1u);
    EXPECT_EQ(packed->boards.front().size(), 5u);
    EXPECT_NEAR(test::pile_reach(*packed), 120, 1e-3) << processors;
    const NestResult result = test::as_nest_result(*packed, f.options);
    const auto problems = layout_check::check_layout(f.parts, f.options, result);
    EXPECT_TRUE(problems.empty()) << processors << (problems.empty() ? "" : problems.front());
    if (!first) {
      first = result;
    } else {
      EXPECT_EQ(result.boards.front().placements, first->boards.front().placements);
    }
  }
}

// Left as it is: a layout of two boards, and any layout once the cost bound
// allows no trial.
TEST(PackStripEnd, LeavesTwoBoardsAndAZeroBoundAlone) {
  const Fixture f;
  PassResult two = f.pile;
  two.boards.push_back({});
  auto kept = pack_strip_end(two, f.parts, f.settings, {}, 10);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->boards.size(), 2u);
  EXPECT_NEAR(test::pile_reach(*kept), 350, 1e-6);

  ScopedOverride end_work(set_strip_end_work_override, 0.0);
  auto unbounded = pack_strip_end(f.pile, f.parts, f.settings, {}, 10);
  end_work.change(std::nullopt);
  ASSERT_TRUE(unbounded);
  EXPECT_NEAR(test::pile_reach(*unbounded), 350, 1e-6);
}

// The packing counts no more than its steps and rises steadily; a cancelled
// token ends it with Cancelled.
TEST(PackStripEnd, CountsItsStepsAndStopsOnACancel) {
  const Fixture f;
  clear_nest_caches();
  std::vector<std::uint64_t> reports;
  {
    ScopedNestProgress progress([&](std::uint64_t done, std::uint64_t) { reports.push_back(done); }, 100);
    auto packed = pack_strip_end(f.pile, f.parts, f.settings, {}, 40);
    ASSERT_TRUE(packed);
    EXPECT_LE(progress_context().done, 40u);
    EXPECT_GT(progress_context().done, 0u);
  }
  EXPECT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

  CancelToken token;
  token.cancel();
  auto cancelled = run_with_token(&token, [&] { return pack_strip_end(f.pile, f.parts, f.settings, {}, 10); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
}

}  // namespace strip_end_test
}  // namespace kolvo::nest
