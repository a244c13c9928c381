// The layout check must itself fail on bad layouts, or the nest tests that run
// it prove nothing.
#include "nest/tests/layout_check/layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "nest/tests/layout_check/exact_overlap.h"
#include "nest/tests/strip_instances.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/boost_reference.h"

namespace kolvo::nest::layout_check {
namespace layout_check_test {

using test::part;
using test::rect;

NestOptions board_options() { return NestOptions{{}, 200, 100, 3, 5, 1, 3}; }

std::vector<NestPart> two_squares() { return {part(0, rect(0, 0, 20, 20)), part(1, rect(0, 0, 20, 20), {}, false)}; }

NestResult on_one_board(std::vector<Placement> placements, std::vector<std::uint32_t> unplaced = {}) {
  return NestResult{{NestBoard{std::move(placements), {200, 100}}}, std::move(unplaced)};
}

TEST(LayoutCheck, PassesAGoodLayoutAndNamesEachFault) {
  const std::vector<NestPart> parts = two_squares();
  EXPECT_TRUE(check_layout(parts, board_options(), on_one_board({{5, 5, 0, 0}, {28, 5, 1, 0}})).empty());
  EXPECT_TRUE(check_layout(parts, board_options(), on_one_board({{5, 5, 0, 0}}, {1})).empty());

  struct Case {
    const char* what;
    NestResult result;
  };
  const Case cases[] = {
      {"overlapping", on_one_board({{5, 5, 0, 0}, {15, 5, 1, 0}})},
      {"closer than the spacing", on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})},
      {"within the margin", on_one_board({{4, 5, 0, 0}, {40, 5, 1, 0}})},
      {"beyond the board", on_one_board({{5, 5, 0, 0}, {176, 5, 1, 0}})},
      {"a quarter turn the part may not take", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 1}})},
      {"placed twice", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}, {80, 5, 1, 0}})},
      {"placed and unplaced", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}}, {1})},
      {"missing", on_one_board({{5, 5, 0, 0}})},
      {"an unknown id", on_one_board({{5, 5, 0, 0}, {40, 5, 1, 0}}, {7})},
      {"a board of another size", NestResult{{NestBoard{{{5, 5, 0, 0}, {40, 5, 1, 0}}, {100, 100}}}, {}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(check_layout(parts, board_options(), c.result).empty()) << c.what;
}

TEST(LayoutCheck, KeepOutsHolesAndArraysGetTheirOwnGaps) {
  NestOptions options = board_options();
  options.keep_outs.push_back({100, 0, 50, 50});
  const std::vector<NestPart> squares = two_squares();
  EXPECT_FALSE(check_layout(squares, options, on_one_board({{5, 5, 0, 0}, {90, 5, 1, 0}})).empty());
  EXPECT_TRUE(check_layout(squares, options, on_one_board({{5, 5, 0, 0}, {153.5, 5, 1, 0}})).empty());

  // Inside a hole the in-hole clearance (1) holds, not the spacing.
  const std::vector<NestPart> framed{part(0, rect(0, 0, 60, 60), {rect(10, 10, 40, 40)}), part(1, rect(0, 0, 20, 20))};
  EXPECT_TRUE(check_layout(framed, options, on_one_board({{5, 5, 0, 0}, {16.5, 16.5, 1, 0}})).empty());
  EXPECT_FALSE(check_layout(framed, options, on_one_board({{5, 5, 0, 0}, {14, 16, 1, 0}})).empty());

  // Identical parts flagged for arrays keep the second gap.
  options.keep_outs.clear();
  options.spacing_b = 0.5;
  std::vector<NestPart> cells{part(0, rect(0, 0, 20, 20)), part(1, rect(0, 0, 20, 20))};
  EXPECT_FALSE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})).empty());
  for (NestPart& c : cells) c.spacing_b_x = true;
  EXPECT_TRUE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {26, 5, 1, 0}})).empty());
  EXPECT_FALSE(check_layout(cells, options, on_one_board({{5, 5, 0, 0}, {24, 5, 1, 0}})).empty());
}

// Discs measured along the diagonal, where chords of their arcs would stand
// furthest inside: a pair exactly at the gap passes, 0.01 mm closer fails.
TEST(LayoutCheck, MeasuresGapsOnTheTrueArcs) {
  for (const double spacing : {0.1, 3.4, 10.0}) {
    NestOptions options = board_options();
    options.spacing = spacing;
    const std::vector<NestPart> discs{part(0, *geometry::Polygon::circle(0, 0, 10)),
                                      part(1, *geometry::Polygon::circle(0, 0, 10))};
    const double at = (20 + spacing) / std::sqrt(2.0);
    const double closer = (20 + spacing - 0.01) / std::sqrt(2.0);
    EXPECT_TRUE(check_layout(discs, options, on_one_board({{5, 5, 0, 0}, {5 + at, 5 + at, 1, 0}})).empty()) << spacing;
    EXPECT_FALSE(check_layout(discs, options, on_one_board({{5, 5, 0, 0}, {5 + closer, 5 + closer, 1, 0}})).empty())
        << spacing;
  }
}

using geometry::Point;
using Ring = std::vector<Point>;

Ring box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

double boost_shared_area(const Rings& a, const Rings& b) {
  auto shape = [](const Rings& r) {
    return reference::Shape(r.front(), std::vector<reference::Ring>(r.begin() + 1, r.end()));
  };
  return reference::boolean_area(shape(a), shape(b), geometry::ClipOp::Intersection);
}

// Regions that touch share no area, whatever the doubles; regions whose
// interiors meet share their common area. (Boost.Geometry finds no area in the
// sliver and misses 7e-9 of the slanted pair's.)
TEST(ExactSharedArea, TellsTouchingFromOverlapping) {
  // One slanted line through the origin with coordinates that fill their
  // mantissas: d/4, d/2, d and 2d lie on it exactly, though no product of
  // them is a double.
  const Point d{0.70710678118654757, 0.31415926535897931};
  auto on_line = [&](double k) { return Point{d.x * k, d.y * k}; };
  const Ring left_of_line{on_line(0.25), on_line(1), {0, 1}};
  const Ring right_of_line{on_line(2), on_line(0.5), {1.5, 0}};
  // Holds left_of_line, whose corner (0, 1) lies on its side along x = 0.
  const Ring also_left{on_line(2), {0, 0}, {0, 1.5}};
  const Rings frame{box(0, 0, 10, 10), box(3, 3, 4, 4)};
  struct Case {
    const char* what;
    Rings a, b;
    double area;  // 0: they only touch
  };
  const Case cases[] = {
      {"squares sharing an edge", {box(0, 0, 1, 1)}, {box(1, 0, 1, 1)}, 0},
      {"squares sharing part of an edge", {box(0, 0, 1, 1)}, {box(1, 0.5, 1, 1)}, 0},
      {"squares meeting at a corner", {box(0, 0, 1, 1)}, {box(1, 1, 1, 1)}, 0},
      {"a triangle's tip on a square's edge", {box(0, 0, 2, 2)}, {{{1, 2}, {2, 3}, {0, 3}}}, 0},
      {"slanted edges along one line, either side", {left_of_line}, {right_of_line}, 0},
      {"a square in a frame's hole", frame, {box(4, 4, 2, 2)}, 0},
      {"a square filling a frame's hole", frame, {box(3, 3, 4, 4)}, 0},
      {"slanted edges along one line, one side", {left_of_line}, {also_left},
       std::fabs(reference::signed_area(left_of_line))},
      {"a sliver a ten-millionth wide", {box(0, 0, 10, 10)}, {box(10 - 1e-7, 0, 10, 10)}, 10 * (10 - (10 - 1e-7))},
      {"equal squares", {box(0.1, 0.3, 1.7, 2.9)}, {box(0.1, 0.3, 1.7, 2.9)},
       reference::signed_area(box(0.1, 0.3, 1.7, 2.9))},
      {"a square inside another", {box(0, 0, 4, 4)}, {box(1, 1, 2, 2)}, 4},
      {"a square inside another, sharing a corner", {box(0, 0, 4, 4)}, {box(0, 0, 2, 2)}, 4},
      {"a square across a frame's wall", frame, {box(2, 4, 2, 2)}, 2},
      {"bars crossing, no corner inside the other", {box(0, 1, 3, 1)}, {box(1, 0, 1, 3)}, 1},
      {"a triangle cutting a corner off", {box(0, 0, 2, 2)}, {{{1, 2.5}, {2.5, 1}, {3, 3}}}, 0.125},
  };
  for (const Case& c : cases) {
    for (const bool swapped : {false, true}) {
      const SharedArea shared = swapped ? exact_shared_area(c.b, c.a) : exact_shared_area(c.a, c.b);
      EXPECT_EQ(shared.shares, c.area > 0) << c.what << (swapped ? ", swapped" : "");
      EXPECT_NEAR(shared.area, c.area, 1e-15 * std::fmax(1, c.area)) << c.what << (swapped ? ", swapped" : "");
      if (c.area == 0) {
        EXPECT_EQ(shared.area, 0) << c.what;
      }
    }
  }
  // Either turning sense, and a repeated closing point, give the same answer.
  Ring reversed_closed = also_left;
  std::reverse(reversed_closed.begin(), reversed_closed.end());
  reversed_closed.push_back(reversed_closed.front());
  EXPECT_EQ(exact_shared_area({left_of_line}, {reversed_closed}).area,
            exact_shared_area({left_of_line}, {also_left}).area);
  EXPECT_TRUE(exact_shared_area({box(0, 0, 1, 1)}, {{{0.5, 0.5}, {NAN, 0}, {0, 1}}}).shares);
}

// Random star-shaped rings on a grid of whole numbers, where Boost's
// arithmetic is exact: shared edges, corners on edges, equal and nested
// rings come up in most pairs, and the areas agree.
TEST(ExactSharedArea, AgreesWithBoostOnGridRings) {
  std::mt19937_64 rng(11);
  auto star = [&] {
    std::vector<std::pair<double, Point>> around;
    const int n = 3 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i) {
      const Point p{static_cast<double>(rng() % 5), static_cast<double>(rng() % 5)};
      around.push_back({std::atan2(p.y - 2.01, p.x - 2.003), p});
    }
    std::sort(around.begin(), around.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    Ring ring;
    for (const auto& [angle, p] : around) {
      if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    return ring;
  };
  int pairs = 0, sharing = 0;
  while (pairs < 3000) {
    const Ring a = star();
    Ring b = star();
    const double dx = static_cast<double>(rng() % 4) - 2, dy = static_cast<double>(rng() % 4) - 2;
    for (Point& p : b) p = {p.x + dx, p.y + dy};
    // Points on one ray from the centre make spikes: such rings are no parts.
    if (!reference::ring_problem(a).empty() || !reference::ring_problem(b).empty()) continue;
    ++pairs;
    const SharedArea shared = exact_shared_area({a}, {b});
    const double boost_area = boost_shared_area({a}, {b});
    sharing += shared.shares;
    EXPECT_EQ(shared.shares, boost_area > 0) << pairs;
    EXPECT_NEAR(shared.area, boost_area, 1e-12) << pairs;
  }
  EXPECT_GT(sharing, 1000);
  EXPECT_LT(sharing, 2800);
}

// Pairs of a strip instance's parts laid against each other along a slanted
// edge, as a nest in doubles lays them: the second part, half turned against
// the first, placed at a vertex of the first and moved along the first's edge
// by a fraction of it (the last pair: then a ten-thousandth along x, off the
// edge). Boost's intersection reports area for each, a hundred times the
// check's tolerance and more, though the exact area is none: the TROUSERS
// pair's edges lie on one line exactly, the SWIM pairs are apart by Boost's
// own distance. A ten-thousandth across the edge the parts overlap, and the
// check says so with both engines.
TEST(LayoutCheck, PartsLaidAlongASlantedEdgePass) {
  struct Case {
    const char* what;
    test::StripInstance (*instance)();
    Placement first, second;
    double boost_area;  // at least
    Placement overlapping;
  };
  const Case cases[] = {
      {"TROUSERS, edges on one line",
       test::trousers_instance,
       {31.259033316001481, 36.679860037740603, 60, 2},
       {26.070805649000604, 35.738721702736235, 61, 0},
       9e-7,
       {26.070905649000604, 35.738721702736235, 61, 0}},
      {"SWIM, 4.5e-13 apart",
       test::swim_instance,
       {2633.888407271038, 2338.5456053065463, 0, 0},
       {2493.4337429175448, 1327.7162115802862, 1, 2},
       6e-3,
       {2493.4337429175448, 1327.7163115802862, 1, 2}},
      {"SWIM, 2e-5 apart",
       test::swim_instance,
       {2633.888407271038, 2338.5456053065463, 0, 0},
       {2493.4336429175448, 1327.7162115802862, 1, 2},
       4e-3,
       {2493.4337429175448, 1327.7163115802862, 1, 2}},
  };
  for (const Case& c : cases) {
    const test::StripInstance instance = c.instance();
    const std::vector<NestPart> parts = test::strip_instance_parts(instance);
    const NestOptions options = test::strip_instance_board(instance, instance.length);
    auto [placed, failures] = place_parts(parts, {c.first, c.second});
    ASSERT_TRUE(failures.empty()) << c.what;
    const double boost_area = boost_shared_area({placed[0].outline.vertices()}, {placed[1].outline.vertices()});
    EXPECT_GT(boost_area, c.boost_area) << c.what;
    const auto problems = check_board(placed, options);
    EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems.front());
    auto [pressed, pressed_failures] = place_parts(parts, {c.first, c.overlapping});
    EXPECT_EQ(check_board(pressed, options).size(), 2u) << c.what;
  }
}

// The SWIM pair laid along its slanted edge, pressed across it by a hair: by
// 1e-10 they share about 1e-7 unit², far below the clip engine's tolerance
// (1e-6) but well above what rounding the corners can open (2^-51 times the
// largest coordinate, about 3700, times the smaller perimeter, about 7e-9),
// and the exact measure alone names it; laid as the nest lays them, the
// rounding of their corners leaves them apart.
TEST(LayoutCheck, ASliverAboveTheCornersRoundingFails) {
  const test::StripInstance instance = test::swim_instance();
  const std::vector<NestPart> parts = test::strip_instance_parts(instance);
  const NestOptions options = test::strip_instance_board(instance, instance.length);
  const Placement first{2633.888407271038, 2338.5456053065463, 0, 0};
  struct Case {
    double across;  // y added to the second part's place
    std::size_t problems;
  };
  for (const Case c : {Case{0, 0}, Case{1e-10, 1}, Case{1e-9, 1}}) {
    auto [placed, failures] = place_parts(parts, {first, {2493.4337429175448, 1327.7162115802862 + c.across, 1, 2}});
    ASSERT_TRUE(failures.empty());
    const auto problems = check_board(placed, options);
    EXPECT_EQ(problems.size(), c.problems) << c.across << (problems.empty() ? "" : ": " + problems.front());
    if (c.problems == 1 && !problems.empty()) {
      EXPECT_NE(problems.front().find("(exact)"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kolvo::nest::layout_check
