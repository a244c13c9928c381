#include "nest/search/shape_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <thread>

#include "base/cancellation.h"
#include "nest/search/placement_search.h"
#include "nest/search/placement_tests.h"
#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace shape_search_test {

using test::part;
using test::placed_at;
using test::rect;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

PartShape shape_of(const NestPart& p, const SearchSettings& settings, std::int32_t turns = 0) {
  auto s = build_part_shape(p, turns, settings);
  EXPECT_TRUE(s && *s);
  return **s;
}

// The candidates of a search without a cache, where the search through the
// cache found the same; none otherwise.
std::optional<std::vector<Candidate>> searched_alike(const PartShape& s, const std::vector<Obstacle>& board,
                                                     const SearchSettings& settings, double step,
                                                     ShapeSearchCache& cache) {
  auto through_cache = search_shape(s, board, settings, step, &cache);
  auto plain = search_shape(s, board, settings, step, nullptr);
  if (!through_cache || !plain || *through_cache != *plain) return std::nullopt;
  return std::move(*plain);
}

TEST(GridValues, EdgeCases) {
  struct Case {
    const char* what;
    double min, max, step;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"ends on the range's end", 0, 25, 10, {0, 10, 20, 25}},
      {"a step within 1e-6 of the end is replaced by it", 0, 20.0000005, 10, {0, 10, 20.0000005}},
      {"max 1e-6 above min gives the max only", 3, 3 + 1e-6, 10, {3 + 1e-6}},
      {"max a little below min gives min", 3, 3 - 5e-7, 10, {3}},
      {"an empty range", 3, 2, 10, {}},
      {"a NaN max gives min", 3, kNaN, 10, {3}},
      {"a step of zero gives the two ends", 0, 7, 0, {0, 7}},
      {"a NaN step gives the two ends", 0, 7, kNaN, {0, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(grid_values(c.min, c.max, c.step), c.values) << c.what;
}

TEST(SearchShape, AnEmptyBoardGivesTheLowerLeftCornerScoredByTheEdgeBand) {
  const SearchSettings settings{200, 100, 3, 5, 3, 0};
  const PartShape s = shape_of(part(1, rect(0, 0, 20, 10)), settings);
  auto found = search_shape(s, {}, settings, 5, nullptr);
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].x, 5);
  EXPECT_EQ((*found)[0].y, 5);
  EXPECT_DOUBLE_EQ((*found)[0].score, 30);  // the bottom and left sides touch the edge band
}

TEST(ContactSamples, TwoMillimetrePiecesPushedOutOfTheHull) {
  const std::vector<ContactSample> samples = contact_samples({{0, 0}, {5, 0}, {5, 1}, {0, 1}}, 2);
  ASSERT_EQ(samples.size(), 3u + 1u + 3u + 1u);
  EXPECT_NEAR(samples[0].point.x, 5.0 / 6, 1e-12);
  EXPECT_NEAR(samples[0].offset.y, -2.5, 1e-12);
  EXPECT_NEAR(samples[0].weight, 5.0 / 3, 1e-12);
  EXPECT_NEAR(samples[3].offset.x, 2.5, 1e-12);
  // Clockwise input gives the same outward offsets (the hull runs counter-clockwise).
  const std::vector<ContactSample> reversed = contact_samples({{0, 1}, {5, 1}, {5, 0}, {0, 0}}, 2);
  ASSERT_EQ(reversed.size(), samples.size());
  EXPECT_NEAR(reversed[0].offset.y, -2.5, 1e-12);
}

TEST(ContactScore, SamplesCountWithinHalfAMillimetreOfTheSpacing) {
  const SearchSettings settings{500, 500, 3, 0, 3, 0};
  const PartShape wall = shape_of(part(1, rect(0, 0, 10, 100)), settings);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(wall, 100, 100, 1))};
  const PartShape s = shape_of(part(2, rect(0, 0, 10, 10)), settings);
  const std::vector<ContactSample> samples = contact_samples(s.points, settings.spacing);
  // The square's left side runs parallel to the wall's right side (x = 110).
  EXPECT_DOUBLE_EQ(contact_score(s, samples, board, settings, {110 + 3 + 0.4, 150}), 10);
  EXPECT_DOUBLE_EQ(contact_score(s, samples, board, settings, {110 + 3 + 0.6, 150}), 0);
  // A sample exactly on the edge band's line does not touch; a hair beyond does.
  const std::vector<ContactSample> one{{{0, 5}, {0, 0}, 1}};
  const SearchSettings banded{500, 500, 3, 8, 3, 0};
  EXPECT_EQ(contact_score(s, one, {}, banded, {5, 100}), 0);
  EXPECT_EQ(contact_score(s, one, {}, banded, {5 - 1e-9, 100}), 1);
  // Inside an obstacle's hole a sample does not touch it.
  const PartShape frame = shape_of(part(3, rect(0, 0, 60, 60), {rect(10, 10, 40, 40)}), settings);
  const std::vector<Obstacle> framed{Obstacle::from_placed(placed_at(frame, 300, 300, 3))};
  EXPECT_EQ(contact_score(s, one, framed, settings, {330, 330}), 0);
  EXPECT_EQ(contact_score(s, one, framed, settings, {302, 330}), 1);
}

// The grouped score skips a group's samples for obstacles whose boxes its box
// misses and takes a sample inside an obstacle's core without the hull test;
// on a board of close parts of every kind (round, concave, holed, a thin
// sliver) it must give the plain score's bits at every place, touching or not.
TEST(ContactScore, TheGroupedScoreIsThePlainScoreBitForBit) {
  const std::vector<NestPart> parts{
      part(1, *geometry::Polygon::circle(0, 0, 18)),
      part(2, test::ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
      part(3, rect(0, 0, 45, 12)),
      part(4, rect(0, 0, 50, 50), {rect(8, 8, 34, 34)}),
      part(5, test::ring({{0, 0}, {80, 0}, {80, 0.7}}))};
  for (double spacing : {0.0, 2.5}) {
    const SearchSettings settings{400, 300, spacing, 1, spacing, 0};
    std::vector<Obstacle> board;
    double x = 20;
    for (const NestPart& p : parts) {
      board.push_back(Obstacle::from_placed(placed_at(shape_of(p, settings, 1), x, 120, p.id)));
      x += 72;
    }
    std::size_t touching = 0;
    for (const NestPart& p : parts)
      for (std::int32_t turns : {0, 3}) {
        const PartShape s = shape_of(p, settings, turns);
        // The grouped sampling holds the plain samples to the bit.
        const std::vector<ContactSample> plain_samples = contact_samples(s.points, spacing);
        ASSERT_EQ(s.contact->sampling().samples.size(), plain_samples.size());
        auto bits_of = [](const ContactSample& c) {
          std::array<std::uint64_t, 5> out{};
          const double values[] = {c.point.x, c.point.y, c.offset.x, c.offset.y, c.weight};
          for (std::size_t k = 0; k < out.size(); ++k) out[k] = std::bit_cast<std::uint64_t>(values[k]);
          return out;
        };
        for (std::size_t i = 0; i < plain_samples.size(); ++i)
          ASSERT_EQ(bits_of(s.contact->sampling().samples[i]), bits_of(plain_samples[i])) << i;
        for (double px = 0; px < 400; px += 2.3)
          for (double py = 60; py < 240; py += 1.9) {
            const double plain = contact_score(s, s.contact->sampling().samples, board, settings, {px, py});
            const double grouped = contact_score(s, s.contact->sampling(), board, settings, {px, py});
            ASSERT_EQ(std::bit_cast<std::uint64_t>(grouped), std::bit_cast<std::uint64_t>(plain))
                << p.id << " turned " << turns << " at " << px << ", " << py << " spacing " << spacing;
            if (plain > 0) ++touching;
          }
      }
    // Enough places where samples touch that the skips had work to do.
    EXPECT_GT(touching, 20000u) << spacing;
  }
}

// Many starts settle on one place; the search gives each place (by its
// hundredths) once, the first it reached, whatever the number of places.
TEST(SearchShape, GivesEachSettledPlaceOnce) {
  const std::vector<NestPart> parts{part(1, *geometry::Polygon::circle(0, 0, 18)),
                                    part(2, test::ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
                                    part(3, rect(0, 0, 45, 12))};
  const SearchSettings settings{400, 300, 2.5, 1, 2.5, 0};
  std::vector<Obstacle> board;
  double x = 20;
  for (const NestPart& p : parts) {
    board.push_back(Obstacle::from_placed(placed_at(shape_of(p, settings, 1), x, 120, p.id)));
    x += 90;
  }
  std::size_t places = 0;
  for (const NestPart& p : parts)
    for (double step : {20.0, 5.0, 1.0}) {
      const PartShape s = shape_of(p, settings, 0);
      auto found = search_shape(s, board, settings, step, nullptr);
      ASSERT_TRUE(found.has_value());
      std::set<std::pair<std::int64_t, std::int64_t>> seen;
      for (const Candidate& c : *found) {
        const auto key = std::pair{static_cast<std::int64_t>(std::floor(100 * c.x + 0.5)),
                                   static_cast<std::int64_t>(std::floor(100 * c.y + 0.5))};
        EXPECT_TRUE(seen.insert(key).second) << p.id << " step " << step << " at " << c.x << ", " << c.y;
      }
      places += found->size();
    }
  // Enough places that the set grew past its first size.
  EXPECT_GT(places, 200u);
}

TEST(SearchShape, ColumnsGiveTheLowestRowOfEachFreeStretch) {
  // Grid step 10: rows 0, 10, 20, ...; blocks fill the first column from y 0 to
  // 33 and from 75 to 85; with the spacing of 2 its free stretches start at
  // rows 4 and 9.
  const SearchSettings settings{200, 200, 2, 0, 2, 0};
  const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), settings);
  const PartShape low = shape_of(part(2, rect(0, 0, 40, 33)), settings);
  const PartShape high = shape_of(part(3, rect(0, 0, 40, 10)), settings);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(low, 0, 0, 2)),
                                    Obstacle::from_placed(placed_at(high, 0, 75, 3))};
  ShapeSearchCache cache = make_search_cache(s, 10);
  auto found = search_shape(s, board, settings, 10, &cache);
  ASSERT_TRUE(found.has_value());
  ASSERT_TRUE(cache.column_slots[0].has_value());
  EXPECT_EQ(*cache.column_slots[0], (ColumnStarts{{0, 40}, {0, 90}}));
  ASSERT_TRUE(cache.column_slots[5].has_value());
  EXPECT_EQ(*cache.column_slots[5], (ColumnStarts{{50, 0}}));
  for (const Candidate& c : *found) EXPECT_TRUE(fits_at(s, c.x, c.y, board)) << c.x << ", " << c.y;
}

TEST(SearchShape, HolesTooNarrowGiveNoHoleCandidate) {
  const SearchSettings settings{300, 300, 3, 0, 1, 0};
  const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), settings);
  for (const auto& [hole_width, inside] : {std::pair{12.5, true}, std::pair{12.0 - 2e-6, false}}) {
    const PartShape frame = shape_of(part(2, rect(0, 0, 290, 290), {rect(100, 100, hole_width, 50)}), settings);
    const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(frame, 0, 0, 2))};
    auto found = search_shape(s, board, settings, 5, nullptr);
    ASSERT_TRUE(found.has_value());
    bool any_inside = false;
    for (const Candidate& c : *found) {
      EXPECT_TRUE(fits_at(s, c.x, c.y, board));
      any_inside = any_inside || (c.x > 50 && c.x < 250 && c.y > 50 && c.y < 250);
    }
    EXPECT_EQ(any_inside, inside) << hole_width;
  }
}

// Solid cores only spare exact tests: on a board of holed parts (a frame with
// a wide hole, a plate with a grid of small ones) and plain ones, every shape,
// whether a hole may hold it or not, finds in every orientation the places a
// search finds with the solid cores taken away.
// Holed and plain parts on a 300 x 220 board: a frame with a wide hole, a
// plate with a grid of small ones (second), an L and a plate with a window.
std::vector<std::pair<NestPart, Point>> holed_board_parts() {
  std::vector<geometry::Polygon> small_holes;
  for (double x = 10; x < 110; x += 16)
    for (double y = 10; y < 60; y += 16) small_holes.push_back(rect(x, y, 7, 7));
  return {{part(1, rect(0, 0, 90, 90), {rect(25, 25, 40, 40)}), {5, 5}},
          {part(2, rect(0, 0, 120, 70), small_holes), {110, 10}},
          {part(3, test::ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})), {120, 100}},
          {part(4, rect(0, 0, 40, 60), {rect(8, 8, 24, 20)}), {240, 20}}};
}

TEST(SearchShape, SolidCoresOfHoledObstaclesFindWhatABareSearchFinds) {
  const SearchSettings settings{300, 220, 3, 2, 1, 0};
  const std::vector<std::pair<NestPart, Point>> placed = holed_board_parts();
  std::vector<Obstacle> board;
  for (const auto& [p, at] : placed)
    board.push_back(Obstacle::from_placed(placed_at(shape_of(p, settings), at.x, at.y, p.id)));
  std::vector<Obstacle> bare = board;
  for (Obstacle& o : bare) o.solid_core = o.core;
  std::size_t inside_holes = 0;
  const std::vector<NestPart> probes{part(11, rect(0, 0, 6, 6)), part(12, rect(0, 0, 30, 14)),
                                     part(13, *geometry::Polygon::circle(0, 0, 9)),
                                     part(14, test::ring({{0, 0}, {45, 0}, {45, 12}, {12, 12}, {12, 40}, {0, 40}}))};
  for (const NestPart& p : probes)
    for (std::int32_t turns : {0, 1, 2, 3}) {
      auto built = build_part_shape(p, turns, settings);
      ASSERT_TRUE(built && *built);
      for (double step : {2.0, 5.0}) {
        auto found = search_shape(**built, board, settings, step, nullptr);
        auto plain = search_shape(**built, bare, settings, step, nullptr);
        ASSERT_TRUE(found.has_value() && plain.has_value());
        ASSERT_EQ(found->size(), plain->size()) << p.id << " turned " << turns << " step " << step;
        for (std::size_t i = 0; i < found->size(); ++i) {
          EXPECT_EQ((*found)[i].x, (*plain)[i].x) << p.id << " turned " << turns << " step " << step;
          EXPECT_EQ((*found)[i].y, (*plain)[i].y) << p.id << " turned " << turns << " step " << step;
          EXPECT_EQ((*found)[i].score, (*plain)[i].score) << p.id << " turned " << turns << " step " << step;
          const Candidate& c = (*found)[i];
          inside_holes += c.x > 30 && c.x < 70 && c.y > 30 && c.y < 70;
        }
      }
    }
  // The small square found places in the frame's hole.
  EXPECT_GT(inside_holes, 0u);
}

// A hole's edge bands and a cache's hole starts are search data each hole of
// each placed part would hold in every pass: a vented board has thousands of
// holes no part fits. They are made only where a hole's box can take the
// shape, and a search finds what it finds on a board whose every hole's bands
// are made beforehand (holed_board_parts), searched through a cache by
// probes the wide holes take (a small square, a bar) and one no hole takes.
// The probes are convex: a concave one's hull may reach over a part and its
// holes, whose bands its contact score then reads, as it should.
TEST(SearchShape, HoleDataIsMadeOnlyForHolesThatCanTakeTheShape) {
  const SearchSettings settings{300, 220, 3, 2, 1, 0};
  const std::vector<std::pair<NestPart, Point>> placed = holed_board_parts();
  const auto board_of = [&] {
    std::vector<Obstacle> board;
    for (const auto& [p, at] : placed)
      board.push_back(Obstacle::from_placed(placed_at(shape_of(p, settings), at.x, at.y, p.id)));
    return board;
  };
  constexpr std::size_t kGrid = 1;  // the plate of small holes
  struct Probe {
    const char* what;
    NestPart part;
    bool takes_a_hole;  // some hole of the board can hold it
  };
  const Probe probes[] = {
      {"a square the wide holes take", part(11, rect(0, 0, 6, 6)), true},
      {"a bar only the frame's hole takes", part(12, rect(0, 0, 30, 14)), true},
      {"a disc no hole takes", part(13, *geometry::Polygon::circle(0, 0, 22)), false},
  };
  for (const Probe& probe : probes)
    for (std::int32_t turns : {0, 1, 2, 3}) {
      const std::vector<Obstacle> lazy = board_of();
      std::vector<Obstacle> made = board_of();
      for (const Obstacle& o : made)
        for (const ObstacleHole& hole : o.holes) (void)hole.bands();
      const PartShape shape = shape_of(probe.part, settings, turns);
      ShapeSearchCache cache = make_search_cache(shape, 2);
      auto found = search_shape(shape, lazy, settings, 2, &cache);
      auto expected = search_shape(shape, made, settings, 2, nullptr);
      ASSERT_TRUE(found.has_value() && expected.has_value()) << probe.what;
      EXPECT_EQ(*found, *expected) << probe.what << " turned " << turns;
      const Bounds& b = shape.in_hole_bounds;
      std::size_t holes_made = 0;
      for (std::size_t i = 0; i < lazy.size(); ++i)
        for (const ObstacleHole& hole : lazy[i].holes) {
          if (hole.edges.made() == nullptr) continue;
          ++holes_made;
          EXPECT_GE(hole.bounds.max_x - hole.bounds.min_x, b.max_x - b.min_x - 1e-6) << probe.what << " turned " << turns;
          EXPECT_GE(hole.bounds.max_y - hole.bounds.min_y, b.max_y - b.min_y - 1e-6) << probe.what << " turned " << turns;
        }
      EXPECT_EQ(holes_made > 0, probe.takes_a_hole) << probe.what << " turned " << turns;
      ASSERT_GT(cache.hole_starts.size(), kGrid);
      EXPECT_TRUE(cache.hole_starts[kGrid].empty()) << probe.what << " turned " << turns;
    }
}

// A board with a few placed parts, for the cache and cancellation tests.
struct BusyBoard {
  SearchSettings settings{300, 200, 3, 2, 3, 0};
  std::vector<Obstacle> obstacles;
  BusyBoard() {
    std::mt19937_64 rng(7);
    NestOptions options{{}, 300, 200, 3, 2, 3, 0};
    std::vector<NestPart> parts;
    for (int i = 0; i < 8; ++i) parts.push_back(test::random_part(i, rng));
    std::vector<PlacedShape> shapes;
    test::greedy_place(parts, options, 5, &shapes);
    obstacles = obstacles_of(shapes);
  }
};

TEST(SearchShape, TheCacheChangesNothingAndIsReused) {
  const BusyBoard board;
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 6; ++trial) {
    const NestPart p = test::random_part(100 + trial, rng);
    auto shape = build_part_shape(p, trial % 4, board.settings);
    ASSERT_TRUE(shape.has_value());
    if (!*shape) continue;
    const PartShape& s = **shape;
    auto plain = search_shape(s, board.obstacles, board.settings, 2.5, nullptr);
    ShapeSearchCache cache = make_search_cache(s, 2.5);
    auto first = search_shape(s, board.obstacles, board.settings, 2.5, &cache);
    const std::size_t settled = cache.settled.size();
    auto again = search_shape(s, board.obstacles, board.settings, 2.5, &cache);
    ASSERT_TRUE(plain && first && again);
    EXPECT_EQ(*first, *plain);
    EXPECT_EQ(*again, *plain);
    EXPECT_EQ(cache.settled.size(), settled);
    for (const auto& slot : cache.column_slots) EXPECT_TRUE(slot.has_value());
    for (const Candidate& c : *plain) EXPECT_TRUE(fits_at(s, c.x, c.y, board.obstacles));
  }
}

// Parts placed one by one with each placement forgotten in a kept cache (as a
// board does): the searches through the cache, which test only the rows a
// placement made unknown, find what a plain search of the board then finds.
// So does a second cache searched only every third placement, which catches
// up on the placements since its last search only then (forget_placed).
TEST(SearchShape, ACacheKeptAcrossPlacementsFindsWhatAPlainSearchFinds) {
  std::mt19937_64 rng(23);
  const SearchSettings settings{300, 200, 3, 2, 3, 0};
  for (int trial = 0; trial < 4; ++trial) {
    auto shape = build_part_shape(test::random_part(50 + trial, rng), trial % 4, settings);
    ASSERT_TRUE(shape && *shape);
    const PartShape& s = **shape;
    ShapeSearchCache cache = make_search_cache(s, 2.5);
    ShapeSearchCache lazy = make_search_cache(s, 2.5);
    std::vector<Bounds> placed_bounds;
    std::vector<Obstacle> board;
    for (int placed = 0; placed < 10; ++placed) {
      auto through_cache = search_shape(s, board, settings, 2.5, &cache);
      auto plain = search_shape(s, board, settings, 2.5, nullptr);
      ASSERT_TRUE(through_cache && plain);
      EXPECT_EQ(*through_cache, *plain) << "trial " << trial << " after " << placed << " placements";
      if (placed % 3 == 0) {
        forget_placed(lazy, placed_bounds);
        EXPECT_EQ(lazy.placed_forgotten, placed_bounds.size());
        auto caught_up = search_shape(s, board, settings, 2.5, &lazy);
        ASSERT_TRUE(caught_up);
        EXPECT_EQ(*caught_up, *plain) << "trial " << trial << " after " << placed << " placements, caught up";
      }
      // The next part at the best place of its own plain search.
      auto next = build_part_shape(test::random_part(placed, rng), placed % 4, settings);
      ASSERT_TRUE(next);
      if (!*next) continue;
      auto places = search_shape(**next, board, settings, 2.5, nullptr);
      ASSERT_TRUE(places);
      if (places->empty()) continue;
      const Candidate& c = (*places)[static_cast<std::size_t>(rng() % places->size())];
      board.push_back(Obstacle::from_placed(placed_at(**next, c.x, c.y, placed)));
      forget_near(cache, board.back().bounds);
      placed_bounds.push_back(board.back().bounds);
    }
  }
}

// A cache one board's searches left, carried over to a board that differs
// from it in a few obstacles (one changed in place, among them a frame with a
// hole; those past the shorter list removed or added): the search through it
// finds what a plain search of the new board finds, and starts from much that
// the first board's searches knew.
TEST(SearchShape, ACacheCarriedToABoardThatDiffersFindsWhatAPlainSearchFinds) {
  const SearchSettings settings{300, 200, 3, 2, 3, 0};
  std::mt19937_64 rng(31);
  const PartShape frame = shape_of(part(90, rect(0, 0, 70, 60), {rect(12, 12, 46, 36)}), settings);
  struct Edit {
    const char* what;
    int change;  // the index of the obstacle replaced, -1 for none
    int remove;  // obstacles dropped from the end of the list
    int add;     // obstacles added at its end
  };
  const Edit edits[] = {
      {"a part narrower", 3, 0, 0},
      {"the frame moved", 0, 0, 0},
      {"the last parts gone", -1, 3, 0},
      {"parts added", -1, 0, 3},
      {"a part narrower and the last gone and two more", 5, 2, 2},
  };
  for (int trial = 0; trial < 4; ++trial) {
    auto shape = build_part_shape(test::random_part(60 + trial, rng), trial % 4, settings);
    ASSERT_TRUE(shape && *shape);
    const PartShape& s = **shape;
    // The first board: the frame at its corner, then parts where their plain
    // searches put them.
    std::vector<Obstacle> first{Obstacle::from_placed(placed_at(frame, 5, 5, 0))};
    for (int k = 0; k < 12; ++k) {
      auto next = build_part_shape(test::random_part(k, rng), k % 2, settings);
      ASSERT_TRUE(next);
      if (!*next) continue;
      auto places = search_shape(**next, first, settings, 2.5, nullptr);
      ASSERT_TRUE(places);
      if (places->empty()) continue;
      const Candidate& c = places->front();
      first.push_back(Obstacle::from_placed(placed_at(**next, c.x, c.y, k + 1)));
    }
    ASSERT_GE(first.size(), 8u);
    ShapeSearchCache kept = make_search_cache(s, 2.5);
    ASSERT_TRUE(search_shape(s, first, settings, 2.5, &kept));
    std::vector<Bounds> first_bounds;
    for (const Obstacle& o : first) first_bounds.push_back(o.bounds);

    for (const Edit& e : edits) {
      std::vector<Obstacle> board = first;
      if (e.change == 0) {
        board[0] = Obstacle::from_placed(placed_at(frame, 9, 7, 0));
      } else if (e.change > 0) {
        // The part at that index a fifth narrower, at the same corner.
        const auto i = static_cast<std::size_t>(e.change);
        const Bounds b = first[i].bounds;
        auto narrower =
            build_part_shape(part(200, rect(0, 0, (b.max_x - b.min_x) * 0.8, b.max_y - b.min_y)), 0, settings);
        ASSERT_TRUE(narrower && *narrower);
        board[i] = Obstacle::from_placed(placed_at(**narrower, b.min_x, b.min_y, 200));
      }
      board.resize(board.size() - static_cast<std::size_t>(e.remove), first.front());
      for (int k = 0; k < e.add; ++k) {
        auto extra = build_part_shape(test::random_part(300 + k, rng), 0, settings);
        ASSERT_TRUE(extra);
        if (!*extra) continue;
        auto places = search_shape(**extra, board, settings, 2.5, nullptr);
        ASSERT_TRUE(places);
        if (places->empty()) continue;
        board.push_back(Obstacle::from_placed(placed_at(**extra, places->back().x, places->back().y, 300 + k)));
      }
      std::vector<Bounds> bounds;
      for (const Obstacle& o : board) bounds.push_back(o.bounds);
      // The obstacles at a common index that are not the first board's, as
      // a board's keys tell them.
      std::vector<std::size_t> changed;
      for (std::size_t i = 0; i < std::min(first.size(), board.size()); ++i)
        if (!(board[i].outline == first[i].outline)) changed.push_back(i);

      ShapeSearchCache carried = kept;
      carry_search_cache(carried, first_bounds, bounds, changed);
      const auto known = std::count_if(carried.column_slots.begin(), carried.column_slots.end(),
                                       [](const auto& slot) { return slot.has_value(); });
      EXPECT_GT(known, 0) << e.what << ", trial " << trial << ": the carried cache kept no column";
      auto through = search_shape(s, board, settings, 2.5, &carried);
      auto plain = search_shape(s, board, settings, 2.5, nullptr);
      ASSERT_TRUE(through && plain);
      EXPECT_EQ(*through, *plain) << e.what << ", trial " << trial;
      // What it knows of the starts beside the obstacles and in their holes
      // is what a new cache searched there knows.
      ShapeSearchCache fresh = make_search_cache(s, 2.5);
      ASSERT_TRUE(search_shape(s, board, settings, 2.5, &fresh));
      EXPECT_EQ(carried.corner_offsets, fresh.corner_offsets) << e.what << ", trial " << trial;
      EXPECT_EQ(carried.corner_fit, fresh.corner_fit) << e.what << ", trial " << trial;
      // Searched again, the carried cache is that board's own.
      auto again = search_shape(s, board, settings, 2.5, &carried);
      ASSERT_TRUE(again);
      EXPECT_EQ(*again, *plain) << e.what << ", trial " << trial << ", again";
    }
  }
}

// A frame with a wide hole, searched through a kept cache while parts are
// placed far from the hole, then inside it: the hole's starts stay known
// while nothing meets their reach, and a part placed in the hole makes the
// cache search the hole again, so what it finds is a plain search's.
TEST(SearchShape, AKeptCacheForgetsAHolesStartsOnlyWhenAPartMeetsTheirReach) {
  const SearchSettings settings{400, 300, 3, 0, 1, 0};
  const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), settings);
  const PartShape frame = shape_of(part(2, rect(0, 0, 200, 200), {rect(40, 40, 120, 120)}), settings);
  const PartShape block = shape_of(part(3, rect(0, 0, 30, 30)), settings);
  struct Step {
    const char* what;
    double x, y;
    bool hole_known_after;  // whether the frame's hole start is still known
  };
  const Step steps[] = {
      {"a part right of the frame", 300, 10, true},
      {"a part above the frame", 300, 250, true},
      {"a part in the hole's lower left corner", 45, 45, false},
      {"a second part in the hole", 100, 100, false},
  };
  std::vector<Obstacle> board{Obstacle::from_placed(placed_at(frame, 0, 0, 2))};
  ShapeSearchCache cache = make_search_cache(s, 5);
  auto first = search_shape(s, board, settings, 5, &cache);
  ASSERT_TRUE(first.has_value());
  ASSERT_FALSE(cache.hole_starts.empty());
  ASSERT_FALSE(cache.hole_starts[0].empty());
  ASSERT_TRUE(cache.hole_starts[0][0].known);
  std::int32_t id = 10;
  for (const Step& step : steps) {
    board.push_back(Obstacle::from_placed(placed_at(block, step.x, step.y, id++)));
    forget_near(cache, board.back().bounds);
    EXPECT_EQ(cache.hole_starts[0][0].known, step.hole_known_after) << step.what;
    auto through_cache = search_shape(s, board, settings, 5, &cache);
    auto plain = search_shape(s, board, settings, 5, nullptr);
    ASSERT_TRUE(through_cache && plain);
    EXPECT_EQ(*through_cache, *plain) << step.what;
    // Inside the hole something is always found: the cache searched it again.
    bool in_hole = false;
    for (const Candidate& c : *plain) in_hole = in_hole || (c.x > 40 && c.x < 160 && c.y > 40 && c.y < 160);
    EXPECT_TRUE(in_hole) << step.what;
  }
}

TEST(SearchShape, ACancelledSearchAnswersCancelledAndCachesOnlyWholeWork) {
  const BusyBoard board;
  const PartShape s = shape_of(part(1, rect(0, 0, 12, 7)), board.settings);
  ShapeSearchCache reference = make_search_cache(s, 1);
  ASSERT_TRUE(search_shape(s, board.obstacles, board.settings, 1, &reference).has_value());

  CancelToken before;
  before.cancel();
  ShapeSearchCache untouched = make_search_cache(s, 1);
  auto refused = run_with_token(&before, [&] { return search_shape(s, board.obstacles, board.settings, 1, &untouched); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is_cancelled());
  for (const auto& slot : untouched.column_slots) EXPECT_FALSE(slot.has_value());
  EXPECT_TRUE(untouched.settled.empty());

  // Cancelled while it runs: whatever it stored is what a whole search stores.
  CancelToken during;
  ShapeSearchCache partial = make_search_cache(s, 1);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    during.cancel();
  });
  auto outcome = run_with_token(&during, [&] { return search_shape(s, board.obstacles, board.settings, 1, &partial); });
  canceller.join();
  if (!outcome) {
    EXPECT_TRUE(outcome.error().is_cancelled());
  }
  for (std::size_t k = 0; k < partial.column_slots.size(); ++k) {
    if (partial.column_slots[k]) {
      EXPECT_EQ(*partial.column_slots[k], *reference.column_slots[k]) << k;
    }
  }
  for (const auto& [key, value] : partial.settled) {
    auto match = reference.settled.find(key);
    ASSERT_NE(match, reference.settled.end());
    EXPECT_EQ(match->second.position, value.position);
  }
}

TEST(SearchShape, ASpacingOfZeroOrLessStillEnds) {
  for (double spacing : {0.0, -1.0, kNaN}) {
    const SearchSettings settings{100, 100, spacing, 0, 0, 0};
    const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), settings);
    const PartShape other = shape_of(part(2, rect(0, 0, 30, 30)), settings);
    const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(other, 0, 0, 2))};
    auto found = search_shape(s, board, settings, 5, nullptr);
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->empty()) << spacing;
    for (const Candidate& c : *found) EXPECT_TRUE(fits_at(s, c.x, c.y, board)) << spacing;
  }
}

TEST(SearchShape, CandidatesSettleAgainstTheirNeighbours) {
  const SearchSettings settings{200, 200, 3, 0, 3, 0};
  const PartShape block = shape_of(part(2, rect(0, 0, 50, 50)), settings);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(block, 0, 0, 2))};
  const PartShape s = shape_of(part(1, rect(0, 0, 20, 20)), settings);
  auto found = search_shape(s, board, settings, 5, nullptr);
  ASSERT_TRUE(found.has_value());
  bool beside = false, above = false;
  for (const Candidate& c : *found) {
    beside = beside || (c.y == 0 && c.x >= 53 && c.x <= 53.005 + 1e-9);
    above = above || (c.x == 0 && c.y >= 53 && c.y <= 53.005 + 1e-9);
  }
  EXPECT_TRUE(beside);
  EXPECT_TRUE(above);
}

// Where a start's first slide along x starts on another's way or passes
// through another's start, it gives no place of its own: no place is lost by
// it. Every column's start, settled by the fit test alone (down, then along
// x, three rounds, each slide in 1 mm steps and a bisection), ends within a
// few hundredths of some candidate: on a board of steps and ledges where most
// columns' starts come down to one height and slide to one contact, some
// starting beyond another's contact (behind a ledge), with the cache and
// without, as the board fills.
TEST(SearchShape, AStartWhoseWayAnotherTookLosesNoPlace) {
  const SearchSettings settings{400, 240, 3, 2, 3, 0};
  const double step = 4;
  const PartShape ledge = shape_of(part(1, rect(0, 0, 30, 12)), settings);
  const PartShape step_block = shape_of(part(2, rect(0, 0, 90, 40)), settings);
  const PartShape post = shape_of(part(3, rect(0, 0, 10, 70)), settings);
  std::vector<Obstacle> board{Obstacle::from_placed(placed_at(step_block, 2, 2, 1)),
                              Obstacle::from_placed(placed_at(post, 200, 2, 2)),
                              Obstacle::from_placed(placed_at(ledge, 140, 60, 3)),
                              Obstacle::from_placed(placed_at(ledge, 300, 100, 4))};
  const std::vector<PartShape> shapes{shape_of(part(10, rect(0, 0, 26, 14)), settings),
                                      shape_of(part(11, test::ring({{0, 0}, {24, 0}, {24, 6}, {6, 20}, {0, 20}})),
                                               settings, 1)};
  std::vector<ShapeSearchCache> caches;
  for (const PartShape& s : shapes) caches.push_back(make_search_cache(s, step));
  // The furthest free place from p towards smaller x or y before the first
  // refusal: 1 mm steps (no obstacle or part is as narrow as that), then a
  // bisection of the last.
  auto slid = [&](const PartShape& s, Point p, bool along_x) {
    const double low = along_x ? s.position_range.min_x : s.position_range.min_y;
    auto fits = [&](double v) { return fits_at(s, along_x ? v : p.x, along_x ? p.y : v, board); };
    double free = along_x ? p.x : p.y;
    while (free - 1 > low && fits(free - 1)) free -= 1;
    double blocked = std::fmax(low, free - 1);
    if (fits(blocked)) return along_x ? Point{blocked, p.y} : Point{p.x, blocked};
    for (int i = 0; i < 40; ++i) {
      const double mid = (free + blocked) / 2;
      (fits(mid) ? free : blocked) = mid;
    }
    return along_x ? Point{free, p.y} : Point{p.x, free};
  };
  int checked = 0;
  for (int placed = 0; placed < 12; ++placed) {
    for (std::size_t j = 0; j < shapes.size(); ++j) {
      const PartShape& s = shapes[j];
      const std::optional<std::vector<Candidate>> plain = searched_alike(s, board, settings, step, caches[j]);
      ASSERT_TRUE(plain) << "shape " << j << " after " << placed << " placements";
      for (const std::optional<ColumnStarts>& slot : caches[j].column_slots) {
        ASSERT_TRUE(slot.has_value());
        for (Point p : *slot) {
          for (int round = 0; round < 3; ++round) {
            const Point down = slid(s, p, false);
            const Point left = slid(s, down, true);
            const bool moved = std::fabs(left.x - p.x) > 1e-3 || std::fabs(left.y - p.y) > 1e-3;
            p = left;
            if (!moved) break;
          }
          const bool found = std::any_of(plain->begin(), plain->end(), [&](const Candidate& c) {
            return std::fabs(c.x - p.x) < 0.03 && std::fabs(c.y - p.y) < 0.03;
          });
          EXPECT_TRUE(found) << "shape " << j << " after " << placed << " placements: nothing near " << p.x << ", "
                             << p.y;
          ++checked;
        }
      }
      if (j != static_cast<std::size_t>(placed) % shapes.size() || plain->empty()) continue;
      const Candidate& at = (*plain)[(static_cast<std::size_t>(placed) * 5) % plain->size()];
      board.push_back(Obstacle::from_placed(placed_at(s, at.x, at.y, 20 + placed)));
      for (ShapeSearchCache& cache : caches) forget_near(cache, board.back().bounds);
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(FrontierColumnValues, EachStepBetweenNeighboursSplitEvenly) {
  static_assert(kFrontierSplit == 3, "the cases below split each step in three");
  struct Case {
    const char* what;
    std::vector<double> columns, values;
  };
  const Case cases[] = {
      {"no columns", {}, {}},
      {"one column has no step to split", {4}, {}},
      {"one step", {0, 9}, {3, 6}},
      {"a short last step is split as finely", {0, 9, 12}, {3, 6, 10, 11}},
  };
  for (const Case& c : cases) EXPECT_EQ(frontier_column_values(c.columns), c.values) << c.what;
}

// The finer columns cost scans, so they stand only where the pile ends on a
// strip: a search through a cache fills the frontier slots of the columns
// whose shape reaches into the last half of its own length of the pile or
// stands just beyond it, and no others; on an area not that long for its
// width (a board) there are none.
TEST(SearchShape, TheFrontierColumnsAreScannedOnlyAtThePilesEndOnAStrip) {
  const SearchSettings settings{600, 100, 0, 0, 0, 0};
  const PartShape wall = shape_of(part(2, rect(0, 0, 200, 60)), settings);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(wall, 0, 0, 2))};
  const PartShape s = shape_of(part(1, rect(0, 0, 20, 10)), settings);
  ShapeSearchCache cache = make_search_cache(s, 2.5);
  auto found = search_shape(s, board, settings, 2.5, &cache);
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(cache.frontier_slots.size(), cache.frontier_columns.size());
  std::size_t filled = 0;
  for (std::size_t i = 0; i < cache.frontier_slots.size(); ++i) {
    if (!cache.frontier_slots[i]) continue;
    ++filled;
    const double x = cache.frontier_columns[i] + s.bounds.min_x;
    EXPECT_GE(x, 200 - 1.5 * 20 - 2.5) << x;
    EXPECT_LE(x, 200 + 2.5) << x;
  }
  EXPECT_GT(filled, 0u);
  auto plain = search_shape(s, board, settings, 2.5, nullptr);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*found, *plain);

  for (const SearchSettings& area : {SearchSettings{2440, 1220, 0, 0, 0, 0}, SearchSettings{240, 100, 0, 0, 0, 0}}) {
    ShapeSearchCache board_cache = make_search_cache(s, 2.5);
    ASSERT_TRUE(search_shape(s, board, area, 2.5, &board_cache).has_value());
    EXPECT_TRUE(board_cache.frontier_columns.empty()) << area.area_width << " x " << area.area_length;
  }
}

// A pile grown part by part at each part's best place, as a pass grows it, on
// areas whose longer side runs along x or along y, with and without spacing:
// the searches through a kept cache (its frontier columns and contact scores
// included) find what a plain search of the board then finds.
TEST(SearchShape, ACacheKeptAlongAGrowingPileFindsWhatAPlainSearchFinds) {
  struct Case {
    const char* what;
    SearchSettings settings;
  };
  const Case cases[] = {
      {"a strip along x, no spacing", {900, 150, 0, 0, 0, 0}},
      {"a strip along x, spaced", {900, 150, 3, 2, 3, 0}},
      {"an area taller than wide", {150, 900, 3, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    std::mt19937_64 rng(31);
    const SearchSettings& settings = c.settings;
    std::vector<PartShape> shapes;
    for (int i = 0; i < 3; ++i) {
      auto shape = build_part_shape(test::random_part(i, rng), i % 2 == 0 ? 0 : 2, settings);
      ASSERT_TRUE(shape && *shape);
      shapes.push_back(**shape);
    }
    std::vector<ShapeSearchCache> caches;
    for (const PartShape& s : shapes) caches.push_back(make_search_cache(s, 2.5));
    std::vector<Obstacle> board;
    for (int placed = 0; placed < 24; ++placed) {
      const double pile = pile_end(board, settings);
      std::optional<Candidate> best;
      std::size_t best_shape = 0;
      for (std::size_t k = 0; k < shapes.size(); ++k) {
        auto through_cache = search_shape(shapes[k], board, settings, 2.5, &caches[k]);
        auto plain = search_shape(shapes[k], board, settings, 2.5, nullptr);
        ASSERT_TRUE(through_cache && plain);
        ASSERT_EQ(*through_cache, *plain) << c.what << ", shape " << k << " after " << placed << " placements";
        if (k != static_cast<std::size_t>(placed) % shapes.size()) continue;
        for (Candidate cand : *plain) {
          cand.score -= growth_penalty(cand, shapes[k], settings, pile);
          if (!best || better_candidate(cand, *best)) {
            best = cand;
            best_shape = k;
          }
        }
      }
      if (!best) break;
      board.push_back(Obstacle::from_placed(placed_at(shapes[best_shape], best->x, best->y, placed)));
      for (ShapeSearchCache& cache : caches) forget_near(cache, board.back().bounds);
    }
    EXPECT_GE(board.size(), 12u) << c.what;
  }
}

// Columns where the placed cores refuse every row are not scanned. On a board
// filled part by part until shapes stop fitting (holed frames, L-shapes, discs,
// spikes; spaced and unspaced, on a board and on strips either way, frontier
// columns spared alike), every search, plain and through a kept cache, finds
// what a plain search finds with every obstacle's cores taken away, where no
// column can be spared and the exact tests answer every row.
TEST(SearchShape, ColumnsSparedByCoresGiveWhatTheirScansGive) {
  struct Case {
    const char* what;
    SearchSettings settings;
    double step;
  };
  const Case cases[] = {
      {"spaced", {240, 160, 3, 2, 3, 0}, 2.5},
      {"unspaced, a coarse grid", {240, 160, 0, 0, 0, 0}, 5},
      {"a strip along x, with the frontier's columns", {480, 120, 3, 2, 3, 0}, 2.5},
      {"an area taller than wide", {120, 480, 3, 2, 3, 0}, 2.5},
  };
  for (const Case& c : cases) {
    std::mt19937_64 rng(43);
    const SearchSettings& settings = c.settings;
    std::vector<PartShape> shapes;
    for (int i = 0; shapes.size() < 6; ++i) {
      auto shape = build_part_shape(test::random_part(i, rng), i % 4, settings);
      ASSERT_TRUE(shape.has_value());
      if (*shape) shapes.push_back(**shape);
    }
    std::vector<ShapeSearchCache> caches;
    for (const PartShape& s : shapes) caches.push_back(make_search_cache(s, c.step));
    std::vector<Obstacle> board, coreless;
    std::size_t unplaceable = 0;
    for (int placed = 0; placed < 80 && unplaceable < shapes.size(); ++placed) {
      std::optional<Candidate> best;
      std::size_t best_shape = 0;
      unplaceable = 0;
      for (std::size_t k = 0; k < shapes.size(); ++k) {
        auto through_cache = search_shape(shapes[k], board, settings, c.step, &caches[k]);
        auto plain = search_shape(shapes[k], board, settings, c.step, nullptr);
        auto scanned = search_shape(shapes[k], coreless, settings, c.step, nullptr);
        ASSERT_TRUE(through_cache && plain && scanned);
        ASSERT_EQ(*plain, *scanned) << c.what << ", shape " << k << " after " << placed << " placements";
        ASSERT_EQ(*through_cache, *scanned) << c.what << ", shape " << k << " after " << placed << " placements";
        unplaceable += plain->empty();
        for (const Candidate& cand : *plain)
          if (!best || better_candidate(cand, *best)) {
            best = cand;
            best_shape = k;
          }
      }
      if (!best) break;
      board.push_back(Obstacle::from_placed(placed_at(shapes[best_shape], best->x, best->y, placed)));
      coreless.push_back(board.back());
      coreless.back().core = coreless.back().solid_core = kNoBox;
      for (ShapeSearchCache& cache : caches) forget_near(cache, board.back().bounds);
    }
    // The board filled until no shape had a place left.
    EXPECT_EQ(unplaceable, shapes.size()) << c.what;
    EXPECT_GE(board.size(), 20u) << c.what;
  }
}

// A column's scan takes the rows a fitting place may rise through as fitting
// without testing them: every column's starts are those of every row put to
// the fit test, on a board filling up beside large concave parts (an L-shape's
// open corner, an overhang, a frame's window that holds small parts), through
// the cache (whose rows are kept) and without. Past 48 obstacles the search
// looks them up by their extents, the large ones apart.
TEST(SearchShape, ColumnsTakeRisesOnlyThroughRowsThatFit) {
  const SearchSettings settings{600, 400, 3, 2, 3, 0};
  const double step = 5;
  const PartShape l_shape = shape_of(part(1, test::ring({{0, 0}, {380, 0}, {380, 60}, {60, 60}, {60, 240}, {0, 240}})),
                                     settings);
  const PartShape overhang = shape_of(part(2, test::ring({{0, 0}, {40, 0}, {40, 150}, {150, 150}, {150, 180}, {0, 180}})),
                                      settings);
  const PartShape frame = shape_of(part(3, rect(0, 0, 150, 150), {rect(25, 25, 100, 100)}), settings);
  // And a square standing free above the L-shape's floor, low enough for the
  // small L-shape's arm to pass under it with the square in its notch: a
  // rise from there meets it though its top is below the part's.
  const PartShape square = shape_of(part(4, rect(0, 0, 10, 10)), settings);
  std::vector<Obstacle> board{Obstacle::from_placed(placed_at(l_shape, 5, 5, 1)),
                              Obstacle::from_placed(placed_at(frame, 420, 5, 3)),
                              Obstacle::from_placed(placed_at(overhang, 420, 190, 2)),
                              Obstacle::from_placed(placed_at(square, 200, 85, 4))};
  // A small rectangle, a disc and a small L-shape whose notch another part
  // may stand in, above its arm.
  const std::vector<PartShape> shapes{shape_of(part(10, rect(0, 0, 23, 9)), settings, 1),
                                      shape_of(part(11, *geometry::Polygon::circle(0, 0, 7)), settings),
                                      shape_of(part(12, test::ring({{0, 0}, {40, 0}, {40, 8}, {8, 8}, {8, 30}, {0, 30}})),
                                               settings)};
  std::vector<ShapeSearchCache> caches;
  for (const PartShape& s : shapes) caches.push_back(make_search_cache(s, step));
  // The frame without its window: a start it refuses stands in the window.
  const std::vector<Obstacle> frame_outline{Obstacle::outline_only(board[1].outline)};
  int compared = 0, in_window = 0;
  for (int placed = 0; placed < 50; ++placed) {
    // Each shape in turn, at a candidate taken in a fixed stride through its
    // list, so that the board fills everywhere (the window too), not only
    // along the L-shape's floor where the best places are.
    const std::size_t k = static_cast<std::size_t>(placed) % shapes.size();
    for (std::size_t j = 0; j < shapes.size(); ++j) {
      const PartShape& s = shapes[j];
      const std::optional<std::vector<Candidate>> plain = searched_alike(s, board, settings, step, caches[j]);
      ASSERT_TRUE(plain) << "shape " << j << " after " << placed << " placements";
      if (placed % 5 == 0) {
        const std::vector<double> columns = grid_values(s.position_range.min_x, s.position_range.max_x, step);
        const std::vector<double> rows = grid_values(s.position_range.min_y, s.position_range.max_y, step);
        ASSERT_EQ(columns.size(), caches[j].column_slots.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
          ColumnStarts tested;
          bool previous = false;
          for (const double y : rows) {
            const bool fit = fits_at(s, columns[c], y, board);
            if (fit && !previous) {
              tested.push_back({columns[c], y});
              in_window += !fits_at(s, columns[c], y, frame_outline);
            }
            previous = fit;
          }
          ASSERT_TRUE(caches[j].column_slots[c].has_value());
          ASSERT_EQ(*caches[j].column_slots[c], tested) << "shape " << j << ", column " << columns[c] << " after "
                                                         << placed << " placements";
          ++compared;
        }
      }
      if (j != k || plain->empty()) continue;
      const Candidate& at = (*plain)[(static_cast<std::size_t>(placed) * 7) % plain->size()];
      board.push_back(Obstacle::from_placed(placed_at(s, at.x, at.y, 10 + placed)));
      for (ShapeSearchCache& cache : caches) forget_near(cache, board.back().bounds);
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(in_window, 20);  // starts the window holds, whose rises it bounds
}

// Where cores alone refuse every row: an unspaced board of boxes, each box its
// own core (up to a micrometre), so every gap the cores leave fits the shape.
// A 10 x 10 square on a 100 x 60 area over a full-width bottom box 30 high,
// beside a box on the left up to x = 40 and one on the right from x = 60 whose
// bottom stands at `right_bottom`: left of x = 40 the left boxes refuse every
// row; from x = 50 the right box leaves a slot above the bottom box, refused
// only when lower than the square.
TEST(CoreRefusedStretches, CoverOnlyWhereNoRowIsFree) {
  const SearchSettings settings{100, 60, 0, 0, 0, 0};
  const PartShape square = shape_of(part(1, rect(0, 0, 10, 10)), settings);
  struct Case {
    const char* what;
    double right_bottom;
    bool nan_left_core;
    std::vector<std::pair<double, double>> stretches;
  };
  const Case cases[] = {
      {"a slot a millimetre taller than the square stays", 41, false, {{-1e-3, 40}}},
      {"a slot lower than the square is refused", 39, false, {{-1e-3, 40}, {50, 90 + 1e-3}}},
      {"a core with a NaN bound refuses nothing", 39, true, {{50, 90 + 1e-3}}},
  };
  for (const Case& c : cases) {
    const std::vector<std::pair<NestPart, Point>> placed{{part(2, rect(0, 0, 100, 30)), {0, 0}},
                                                         {part(3, rect(0, 0, 40, 30)), {0, 30}},
                                                         {part(4, rect(0, 0, 40, 60 - c.right_bottom)), {60, c.right_bottom}}};
    std::vector<Obstacle> board;
    for (const auto& [p, at] : placed)
      board.push_back(Obstacle::from_placed(placed_at(shape_of(p, settings), at.x, at.y, p.id)));
    if (c.nan_left_core) board[1].core = board[1].solid_core = Bounds{kNaN, 30, 40, 60};
    std::vector<std::pair<double, double>> found;
    core_refused_stretches(square, board, found);
    ASSERT_EQ(found.size(), c.stretches.size()) << c.what;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NEAR(found[i].first, c.stretches[i].first, 5e-3) << c.what;  // the cores lie a micrometre in
      EXPECT_NEAR(found[i].second, c.stretches[i].second, 5e-3) << c.what;
      // Nothing in a stretch fits, the stretch's own ends included.
      for (double x = found[i].first + 1e-3; x <= found[i].second - 1e-3; x += 0.25)
        for (double y = 0; y <= 50; y += 0.125) ASSERT_FALSE(fits_at(square, x, y, board)) << c.what << " at " << x << ", " << y;
    }
  }
}

// On boards filled with random parts (holed frames, L-shapes, discs,
// spikes) until shapes stop fitting, spaced and not: nothing in any stretch
// fits on a fine grid, and the stretches are most of a full board.
TEST(CoreRefusedStretches, NothingInAStretchFits) {
  for (const SearchSettings settings : {SearchSettings{240, 160, 3, 2, 3, 0}, SearchSettings{240, 160, 0, 0, 0, 0}}) {
    std::mt19937_64 rng(5);
    NestOptions options{{}, settings.area_width, settings.area_length, settings.spacing, settings.edge_clearance,
                        settings.in_hole_clearance, 0};
    std::vector<NestPart> parts;
    for (int i = 0; i < 60; ++i) parts.push_back(test::random_part(i, rng));
    std::vector<PlacedShape> shapes;
    test::greedy_place(parts, options, 2.5, &shapes);
    const std::vector<Obstacle> board = obstacles_of(shapes);
    ASSERT_GE(board.size(), 20u);
    double spared = 0, range = 0;
    for (int i = 0; i < 8; ++i) {
      const PartShape shape = shape_of(test::random_part(100 + i, rng), settings, i % 4);
      std::vector<std::pair<double, double>> found;
      core_refused_stretches(shape, board, found);
      range += shape.position_range.max_x - shape.position_range.min_x;
      for (const auto& [from, to] : found) {
        spared += to - from;
        for (double x = from; x <= to; x += std::fmax((to - from) / 7, 1e-3))
          for (double y = shape.position_range.min_y; y <= shape.position_range.max_y; y += 0.05)
            ASSERT_FALSE(fits_at(shape, x, y, board)) << "shape " << i << " at " << x << ", " << y;
      }
    }
    EXPECT_GT(spared, range / 2) << "spacing " << settings.spacing;
  }
}

}  // namespace
}  // namespace kolvo::nest
