#include "nest/search/pairs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "nest/search/obstacle.h"
#include "nest/search/part_shape.h"
#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace pairs_test {

using geometry::Polygon;
using test::rect;
using test::ring;

std::shared_ptr<const Polygon> shared(Polygon p) { return std::make_shared<const Polygon>(std::move(p)); }

const Polygon kTrapezoid = ring({{0, 0}, {100, 0}, {20, 50}, {0, 50}});

TEST(FindPairLayout, ARightTrapezoidPairsToANearRectangle) {
  auto layout = find_pair_layout(kTrapezoid, 3);
  ASSERT_TRUE(layout);
  ASSERT_TRUE(layout->paired);
  // 120 wide plus the gap between the slanted edges and at most a search step.
  EXPECT_GT(layout->width, 120);
  EXPECT_LT(layout->width, 130);
  EXPECT_NEAR(layout->height, 50, 1e-9);
  EXPECT_GE(layout->first_shift.x, 0);
  EXPECT_GE(layout->first_shift.y, 0);
  EXPECT_GE(layout->partner_shift.x, 0);
  EXPECT_GE(layout->partner_shift.y, 0);
  // The two copies as the layout puts them do not come within the spacing.
  const SearchSettings settings{1000, 1000, 3, 0, 3, 0};
  const NestPart part = test::part(1, kTrapezoid, {}, false);
  auto first = build_part_shape(part, 0, settings);
  auto second = build_part_shape(part, 2, settings);
  ASSERT_TRUE(first && *first && second && *second);
  const std::vector<Obstacle> board{
      Obstacle::from_placed(test::placed_at(**first, 100 + layout->first_shift.x, 100 + layout->first_shift.y, 1))};
  EXPECT_TRUE(fits_at(**second, 100 + layout->partner_shift.x, 100 + layout->partner_shift.y, board));
}

TEST(FindPairLayout, RectanglesFlatShapesAndEndlessSlidesGetNoPair) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Polygon outline;
    double spacing;
  };
  const Case cases[] = {
      {"a rectangle", rect(0, 0, 80, 30), 3},
      {"an L filling four fifths of its box", ring({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 40}, {0, 40}}), 3},
      {"a flat shape", ring({{0, 0}, {100, 0}, {20, 0}}), 3},
      {"a point", ring({{5, 5}, {5, 5}, {5, 5}}), 3},
      {"a trapezoid at an infinite spacing", kTrapezoid, inf},
      {"a trapezoid at a spacing that is not a number", kTrapezoid, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Case& c : cases) {
    auto layout = find_pair_layout(c.outline, c.spacing);
    ASSERT_TRUE(layout) << c.what;
    EXPECT_FALSE(layout->paired) << c.what;
  }
}

TEST(SlidePartner, NothingIsTriedForAnEmptyRangeABadDirectionOrATooLongStep) {
  PairSearch search;
  search.width = 10;
  search.height = 10;
  search.spacing = 1;
  EXPECT_FALSE(slide_partner(search, 1, 0, 1, 0));
  EXPECT_FALSE(slide_partner(search, 0, 1, 1, 4));
  EXPECT_FALSE(slide_partner(search, 0, 1, 23, 0));
  EXPECT_FALSE(slide_partner(search, 0, 1, 0, 0));
}

// The search find_pair_layout makes for the outline, with the partner's
// transposed bands or without them.
PairSearch pair_search(const Polygon& outline, double spacing, bool with_columns) {
  PairSearch search;
  auto shape = turned_to_origin(outline, 0);
  auto turned = turned_to_origin(outline, 2);
  EXPECT_TRUE(shape && turned);
  auto grown = grow_outline(*turned, spacing);
  auto shape_points = polygon_points(*shape);
  EXPECT_TRUE(grown && shape_points);
  auto partner_points = polygon_points(*grown);
  EXPECT_TRUE(partner_points);
  search.shape = *shape_points;
  search.partner = *partner_points;
  search.shape_obstacle = Obstacle::outline_only(search.shape);
  search.partner_bands = EdgeBands::build(search.partner);
  if (with_columns) search.partner_columns = EdgeBands::build_transposed(search.partner);
  search.partner_bounds = ring_bounds(search.partner);
  const geometry::Rect box = shape->bounds();
  search.width = box.max_x - box.min_x;
  search.height = box.max_y - box.min_y;
  search.spacing = spacing;
  return search;
}

// A slide passes over the steps short of the first contact that the
// distance to it shows apart, and tests the rest as a slide testing every
// step does: the same contact, bit for bit, for every side, offset and step,
// on shapes that interlock, comb, stair-step along the slides' axes (edges
// in line with the partner's), or are random.
TEST(SlidePartner, PassingOverTheStepsShortOfContactFindsWhatTestingEveryStepFinds) {
  std::vector<std::pair<const char*, Polygon>> shapes = {
      {"a right trapezoid", kTrapezoid},
      {"an L", ring({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 60}, {0, 60}})},
      {"a comb", ring({{0, 0}, {90, 0}, {90, 60}, {75, 60}, {75, 15}, {60, 15}, {60, 60}, {45, 60}, {45, 15},
                       {30, 15}, {30, 60}, {15, 60}, {15, 15}, {0, 15}})},
      {"stairs", ring({{0, 0}, {80, 0}, {80, 10}, {60, 10}, {60, 20}, {40, 20}, {40, 30}, {20, 30}, {20, 40},
                       {0, 40}})},
      {"a T", ring({{0, 40}, {30, 40}, {30, 0}, {50, 0}, {50, 40}, {80, 40}, {80, 60}, {0, 60}})},
      {"a slanted quadrilateral", ring({{0, 0}, {70, 10}, {90, 50}, {10, 35}})},
  };
  std::mt19937_64 rng(5);
  for (int k = 0; k < 8; ++k) shapes.emplace_back("a random polygon", *test::random_part(k, rng).outline);
  int compared = 0;
  for (const auto& [what, outline] : shapes)
    for (double spacing : {0.0, 3.0}) {
      const PairSearch plain = pair_search(outline, spacing, false);
      const PairSearch skipping = pair_search(outline, spacing, true);
      ASSERT_EQ(plain.partner_columns.count(), 0u);
      ASSERT_NE(skipping.partner_columns.count(), 0u);
      const double w = plain.width, h = plain.height;
      const double d = std::fmax(w, h) / 200;
      for (int direction = 0; direction < 4; ++direction)
        for (double step : {5 * d, d}) {
          const auto a = slide_partner(plain, -w, w, step, direction);
          const auto b = slide_partner(skipping, -w, w, step, direction);
          ASSERT_EQ(a.has_value(), b.has_value()) << what << " s " << spacing << " side " << direction;
          ++compared;
          if (!a) continue;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a->position.x), std::bit_cast<std::uint64_t>(b->position.x))
              << what << " s " << spacing << " side " << direction << " step " << step;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a->position.y), std::bit_cast<std::uint64_t>(b->position.y))
              << what << " s " << spacing << " side " << direction << " step " << step;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a->width), std::bit_cast<std::uint64_t>(b->width)) << what;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a->height), std::bit_cast<std::uint64_t>(b->height)) << what;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a->offset), std::bit_cast<std::uint64_t>(b->offset)) << what;
        }
    }
  EXPECT_EQ(compared, 224);
}

// A shape the rule turns down gets no slide search that would keep a pair:
// every contact the search's slides find, over every side at both its steps,
// makes a pair at least as large as the search turns down. Combs whose
// teeth meet the copy's wherever it slides (the open combs of the benchmark,
// quarter-turned too) are turned down; shapes that pair are not.
TEST(PairsRuledOut, ShapesTurnedDownGetNoPairFromTheSlides) {
  struct Case {
    const char* what;
    Polygon outline;
    bool ruled_out;  // false: not asserted either way
  };
  auto turned = [](const Polygon& p) { return *turned_to_origin(p, 1); };
  const Polygon open_comb = test::comb(1100, 260, 200, 50);
  const Case cases[] = {
      {"an open comb", open_comb, true},
      {"an open comb, quarter-turned", turned(open_comb), true},
      {"a short open comb", test::comb(800, 185, 150, 40), true},
      {"a deep open comb", test::comb(1100, 260, 230, 50), true},
      {"a comb of few wide notches", test::comb(1100, 260, 200, 6), false},
      {"a comb of shallow notches", test::comb(820, 180, 45, 160), false},
      {"a right trapezoid", kTrapezoid, false},
      {"an L", ring({{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 60}, {0, 60}}), false},
      {"a T", ring({{0, 40}, {30, 40}, {30, 0}, {50, 0}, {50, 40}, {80, 40}, {80, 60}, {0, 60}}), false},
      {"stairs", ring({{0, 0}, {80, 0}, {80, 10}, {60, 10}, {60, 20}, {40, 20}, {40, 30}, {20, 30}, {20, 40},
                       {0, 40}}), false},
  };
  const double s = 3.4;
  int turned_down = 0;
  for (const Case& c : cases) {
    const PairSearch search = pair_search(c.outline, s, true);
    const double w = search.width, h = search.height;
    const bool out = pairs_ruled_out(search.shape, w, h, s);
    if (c.ruled_out) {
      EXPECT_TRUE(out) << c.what;
    }
    if (!out) continue;
    ++turned_down;
    const double limit = 0.8 * 2 * (s + w) * (s + h);
    const double d = std::fmax(w, h) / 200;
    for (int direction = 0; direction < 4; ++direction)
      for (double step : {5 * d, d})
        if (const auto found = slide_partner(search, -w, w, step, direction)) {
          EXPECT_GE((s + found->width) * (s + found->height), limit) << c.what << " side " << direction;
        }
    auto layout = find_pair_layout(c.outline, s);
    ASSERT_TRUE(layout) << c.what;
    EXPECT_FALSE(layout->paired) << c.what;
  }
  EXPECT_GE(turned_down, 4);
  // The trapezoid pairs, so nothing may turn it down.
  const PairSearch trapezoid = pair_search(kTrapezoid, s, true);
  EXPECT_FALSE(pairs_ruled_out(trapezoid.shape, trapezoid.width, trapezoid.height, s));
  // Nor is anything proven without room for the spacing's reach.
  EXPECT_FALSE(pairs_ruled_out(pair_search(open_comb, 0, true).shape, 1100, 260, 0));
}

TEST(ShapeKey, BitEqualShapesWithoutIdsOrSpacingFlags) {
  // Polygons refuse NaN vertices, so bit equality is shown on finite values.
  const double x_a = 3.0;
  const double x_b = 3.0;
  NestPart a = test::part(1, ring({{0, 0}, {x_a, 0}, {5, 5}}), {rect(1, 1, 1, 1)});
  NestPart b = test::part(2, ring({{0, 0}, {x_b, 0}, {5, 5}}), {rect(1, 1, 1, 1)});
  b.spacing_b_x = true;
  EXPECT_EQ(ShapeKey::of(a), ShapeKey::of(b));
  EXPECT_EQ(ShapeKeyHash{}(ShapeKey::of(a)), ShapeKeyHash{}(ShapeKey::of(b)));
  NestPart other_holes = test::part(3, ring({{0, 0}, {x_b, 0}, {5, 5}}), {rect(1, 1, 2, 1)});
  EXPECT_FALSE(ShapeKey::of(a) == ShapeKey::of(other_holes));
  NestPart turning = a;
  turning.may_quarter_turn = !a.may_quarter_turn;
  EXPECT_FALSE(ShapeKey::of(a) == ShapeKey::of(turning));
  NestPart negative_zero = test::part(1, ring({{-0.0, 0}, {x_a, 0}, {5, 5}}), {rect(1, 1, 1, 1)});
  EXPECT_FALSE(ShapeKey::of(a) == ShapeKey::of(negative_zero));
  // Same outline, other holes: one pair entry.
  EXPECT_EQ((PairKey{a.outline, 3}), (PairKey{other_holes.outline, 3}));
  EXPECT_EQ(PairKeyHash{}(PairKey{a.outline, 3}), PairKeyHash{}(PairKey{other_holes.outline, 3}));
}

// Full, the cache drops its older half, not the layouts stored or asked for
// last.
TEST(PairCache, OneEntryPerOutlineAndSpacingAndTheLatestKeptWhenFull) {
  clear_pair_cache();
  const auto trapezoid = shared(kTrapezoid);
  auto first = cached_pair_layout(trapezoid, 3);
  auto again = cached_pair_layout(shared(kTrapezoid), 3);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(pair_cache_size(), 1u);
  ASSERT_TRUE(cached_pair_layout(trapezoid, 3.0000001));
  EXPECT_EQ(pair_cache_size(), 2u);

  clear_pair_cache();
  for (int i = 0; i < 256; ++i) store_pair_layout({trapezoid, static_cast<double>(i)}, {});
  EXPECT_EQ(pair_cache_size(), 256u);
  EXPECT_TRUE(lookup_pair_layout({trapezoid, 3}));  // asked for: it stays
  store_pair_layout({trapezoid, 1000}, {});
  EXPECT_LE(pair_cache_size(), 256u);
  EXPECT_TRUE(lookup_pair_layout({trapezoid, 1000}));
  EXPECT_TRUE(lookup_pair_layout({trapezoid, 255}));
  EXPECT_TRUE(lookup_pair_layout({trapezoid, 3}));
  EXPECT_FALSE(lookup_pair_layout({trapezoid, 0}));
  clear_pair_cache();
  EXPECT_EQ(pair_cache_size(), 0u);
}

TEST(PairCache, ConcurrentCallersOfOneKeyAgree) {
  clear_pair_cache();
  const auto trapezoid = shared(kTrapezoid);
  std::vector<PairLayout> found(4);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < found.size(); ++t)
      threads.emplace_back([&, t] {
        auto r = cached_pair_layout(trapezoid, 3);
        if (r) found[t] = *r;
      });
  }
  for (const PairLayout& l : found) EXPECT_EQ(l, found[0]);
  EXPECT_TRUE(found[0].paired);
  EXPECT_EQ(pair_cache_size(), 1u);
}

}  // namespace
}  // namespace kolvo::nest
