// Seeded cross-checks of the placement tests and the candidate search against
// the independent layout check. CI runs a few thousand cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <sstream>

#include "geometry/flatten.h"
#include "nest/search/placement_tests.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/boost_reference.h"

namespace kolvo::nest {
namespace layout_crosscheck_test {

using geometry::Polygon;

std::string joined(const std::vector<std::string>& problems) {
  std::ostringstream out;
  for (const std::string& p : problems) out << "\n  " << p;
  return out.str();
}

NestOptions random_options(std::mt19937_64& rng) {
  NestOptions o;
  o.board_width = 260;
  o.board_length = 180;
  const double spacings[] = {0, 0.1, 3.4, 10};
  const double clearances[] = {0.22, 1, 3};
  o.spacing = spacings[rng() % 4];
  o.margin = (rng() % 2) * 5.0;
  o.in_hole_clearance = clearances[rng() % 3];
  o.spacing_b = o.spacing;
  if (rng() % 2 == 0) {
    std::uniform_real_distribution<double> at(0, 200);
    o.keep_outs.push_back({at(rng), at(rng) * 0.7, 30, 20});
  }
  return o;
}

TEST(LayoutCrossCheck, GreedyLayoutsOfSeededPartsPassTheCheck) {
  int refused = 0;
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    std::mt19937_64 rng(seed);
    const NestOptions options = random_options(rng);
    std::vector<NestPart> parts;
    for (int i = 0; i < 7; ++i) parts.push_back(test::random_part(i, rng));
    const std::vector<Placement> placements = test::greedy_place(parts, options, 4, nullptr, &refused);
    auto [placed, problems] = layout_check::place_parts(parts, placements);
    EXPECT_TRUE(problems.empty()) << "seed " << seed << joined(problems);
    const std::vector<std::string> board = layout_check::check_board(placed, options);
    EXPECT_TRUE(board.empty()) << "seed " << seed << joined(board);
    EXPECT_GE(placements.size(), 3u) << "seed " << seed;
  }
  EXPECT_EQ(refused, 0) << "candidates that fits_at refuses";
}

// The distance between two placed parts' regions on rings within 0.01 mm of their arcs.
double fine_distance(const layout_check::PlacedPart& a, const layout_check::PlacedPart& b) {
  auto region = [](const layout_check::PlacedPart& p) {
    auto ring = [](const Polygon& poly) {
      return *reference::chord_ring(poly, 0.2);  // 0.2 mm chords: sagittas far below 0.01 mm here
    };
    reference::Shape out(ring(p.outline));
    for (const Polygon& h : p.holes) out.holes.push_back(ring(h));
    return out;
  };
  return reference::distance(region(a), region(b));
}

bool first_vertex_inside_outline(const layout_check::PlacedPart& inner, const layout_check::PlacedPart& outer) {
  return reference::within(inner.outline.vertices().front(), reference::ring_of(outer.outline));
}

TEST(LayoutCrossCheck, FitsAtAgreesWithTheCheckOnSeededPairs) {
  int accepted = 0, in_holes = 0, clear_refused = 0, cases = 0;
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    std::mt19937_64 rng(1000 + seed);
    NestOptions options = random_options(rng);
    options.keep_outs.clear();
    const SearchSettings settings = test::settings_for(options);
    const NestPart a = test::random_part(0, rng);
    const NestPart b = test::random_part(1, rng);
    const std::int32_t a_turns = static_cast<std::int32_t>(rng() % 4);
    const std::int32_t b_turns = static_cast<std::int32_t>(rng() % 4);
    auto a_shape = build_part_shape(a, a_turns, settings);
    auto b_shape = build_part_shape(b, b_turns, settings);
    ASSERT_TRUE(a_shape && *a_shape && b_shape && *b_shape);
    const PartShape& as = **a_shape;
    const PartShape& bs = **b_shape;
    const Point a_at{80, 50};
    const PlacedShape a_placed = test::placed_at(as, a_at.x, a_at.y, 0);
    const std::vector<Obstacle> board{Obstacle::from_placed(a_placed)};
    // Positions around and inside the placed part, where the answers are close.
    std::uniform_real_distribution<double> near_x(a_at.x - (bs.bounds.max_x - bs.bounds.min_x) - 8,
                                                  a_at.x + (as.bounds.max_x - as.bounds.min_x) + 8);
    std::uniform_real_distribution<double> near_y(a_at.y - (bs.bounds.max_y - bs.bounds.min_y) - 8,
                                                  a_at.y + (as.bounds.max_y - as.bounds.min_y) + 8);
    for (int k = 0; k < 30; ++k) {
      const Point at{near_x(rng), near_y(rng)};
      ++cases;
      const bool fits = fits_at(bs, at.x, at.y, board);
      const std::vector<Placement> placements{{a_at.x, a_at.y, 0, a_turns}, {at.x, at.y, 1, b_turns}};
      auto [placed, place_problems] = layout_check::place_parts({a, b}, placements);
      ASSERT_TRUE(place_problems.empty()) << joined(place_problems);
      if (fits) {
        ++accepted;
        const std::vector<std::string> problems = layout_check::check_board(placed, options);
        EXPECT_TRUE(problems.empty()) << "seed " << seed << " at (" << at.x << ", " << at.y << ")" << joined(problems);
        if (first_vertex_inside_outline(placed[1], placed[0])) ++in_holes;
        continue;
      }
      const bool in_range = at.x >= bs.position_range.min_x && at.x <= bs.position_range.max_x &&
                            at.y >= bs.position_range.min_y && at.y <= bs.position_range.max_y;
      // The tests put a part into a placed part's hole, never a frame around a
      // placed part: pairs where either lies within the other's outline are left out.
      if (!in_range || first_vertex_inside_outline(placed[1], placed[0]) ||
          first_vertex_inside_outline(placed[0], placed[1])) {
        continue;
      }
      // The nest's rings stand up to 0.1 mm off each arc, the fine rings 0.01
      // mm inside: a pair further apart than that beyond the spacing is clear.
      if (fine_distance(placed[0], placed[1]) >= options.spacing + 0.23) {
        ++clear_refused;
        ADD_FAILURE() << "seed " << seed << ": refused at (" << at.x << ", " << at.y << ") though clear; A "
                      << a.outline->size() << " vertices, " << a.holes->size() << " holes, turned " << a_turns << "; B "
                      << b.outline->size() << " vertices, " << b.holes->size() << " holes, turned " << b_turns
                      << "; fine distance " << fine_distance(placed[0], placed[1]) << ", spacing " << options.spacing;
      }
    }
  }
  EXPECT_EQ(clear_refused, 0);
  EXPECT_GT(accepted, cases / 10);
  EXPECT_GT(in_holes, 20) << "too few cases placed in holes";
}

// A part beside a placed one, along x for squares (straight edges meeting) and
// along the diagonal for discs (arcs against arcs, where chords would cut in).
// Exactly at the spacing the check accepts the pair; the placement tests
// accept it there for straight edges (their grown ring reaches a nanometre
// short of the spacing) and once it stands off by what the arcs' rings allow
// (0.1 mm for each) for discs; 0.01 mm closer than the spacing both refuse it.
TEST(LayoutCrossCheck, PartsAtTheSpacingFitAndCloserOnesDoNot) {
  struct Shape {
    const char* what;
    Polygon outline;
    double size;       // of the bounds, square
    double diagonal;   // 1 along x, sqrt(2) along the diagonal
    double stand_off;  // the rings' allowance beyond the spacing
  };
  const Shape shapes[] = {
      {"squares", test::rect(0, 0, 20, 20), 20, 1, 0},
      {"discs", *Polygon::circle(0, 0, 10), 20, std::sqrt(2.0), 0.21},
  };
  for (const double spacing : {0.0, 0.1, 3.4, 10.0}) {
    for (const Shape& sh : shapes) {
      const NestOptions options{{}, 200, 200, spacing, 0, spacing, spacing};
      const SearchSettings settings = test::settings_for(options);
      const NestPart a = test::part(0, sh.outline.clone());
      const NestPart b = test::part(1, sh.outline.clone());
      auto a_shape = build_part_shape(a, 0, settings);
      auto b_shape = build_part_shape(b, 0, settings);
      ASSERT_TRUE(a_shape && *a_shape && b_shape && *b_shape);
      const std::vector<Obstacle> board{Obstacle::from_placed(test::placed_at(**a_shape, 20, 20, 0))};
      auto at = [&](double gap) {
        // The centre distance is size + gap for discs along the diagonal too.
        const double d = sh.diagonal == 1 ? sh.size + gap : (sh.size + gap) / sh.diagonal;
        return Point{20 + d, sh.diagonal == 1 ? 20 : 20 + d};
      };
      const Point exact = at(spacing);
      const Point fit = at(spacing + sh.stand_off);
      const Point close = at(spacing - 0.01);
      const std::string label = std::string(sh.what) + " at " + std::to_string(spacing);
      EXPECT_TRUE(fits_at(**b_shape, fit.x, fit.y, board)) << label;
      auto [placed, problems] = layout_check::place_parts({a, b}, {{20, 20, 0, 0}, {exact.x, exact.y, 1, 0}});
      const auto found = layout_check::check_board(placed, options);
      EXPECT_TRUE(found.empty()) << label << ": " << (found.empty() ? "" : found.front());
      if (spacing > 0) {
        EXPECT_FALSE(fits_at(**b_shape, close.x, close.y, board)) << label;
        auto [near, near_problems] = layout_check::place_parts({a, b}, {{20, 20, 0, 0}, {close.x, close.y, 1, 0}});
        EXPECT_FALSE(layout_check::check_board(near, options).empty()) << label;
      }
    }
  }
}

TEST(LayoutCrossCheck, ADiscInARoundHoleStaysInsideTheTrueHole) {
  // A laser's in-hole clearance under web removal: 1.1 x the 0.2 mm kerf.
  const SearchSettings settings{200, 200, 3, 0, 0.22, 0};
  const NestOptions options{{}, 200, 200, 3, 0, 0.22, 3};
  const NestPart frame = test::part(0, test::rect(0, 0, 40, 40), {*Polygon::circle(20, 20, 9.5)});
  const NestPart disc = test::part(1, *Polygon::circle(0, 0, 1.5));
  auto frame_shape = build_part_shape(frame, 0, settings);
  auto disc_shape = build_part_shape(disc, 0, settings);
  ASSERT_TRUE(frame_shape && *frame_shape && disc_shape && *disc_shape);
  PlacedShape placed_frame;
  placed_frame.outline = (*frame_shape)->points;
  placed_frame.holes = (*frame_shape)->holes.rings();
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_frame)};

  // The grown disc in plain 3 mm chords, a square inside the true grown disc.
  PartShape unmended = **disc_shape;
  unmended.in_hole_points = geometry::flatten_arcs(grow_outline(*disc.outline, 0.22).value(), 3.0)->vertices();
  unmended.in_hole_bounds = ring_bounds(unmended.in_hole_points);
  ASSERT_EQ(unmended.in_hole_points.size(), 4u);

  int unmended_crossings = 0, mended_accepted = 0;
  for (int step = 0; step <= 600; ++step) {
    // Disc centres on a line from the hole's centre out at 45 degrees and along its edge.
    const double angle = 0.785398 + (step % 3) * 0.01;
    const double r = 6.5 + (step / 3) * 0.01;
    const Point centre{20 + r * std::cos(angle), 20 + r * std::sin(angle)};
    const Point at{centre.x - 1.5, centre.y - 1.5};
    auto [placed, problems] = layout_check::place_parts({frame, disc}, {{0, 0, 0, 0}, {at.x, at.y, 1, 0}});
    if (fits_at(unmended, at.x, at.y, board) && !layout_check::check_board(placed, options).empty()) ++unmended_crossings;
    if (fits_at(**disc_shape, at.x, at.y, board)) {
      ++mended_accepted;
      const auto found = layout_check::check_board(placed, options);
      EXPECT_TRUE(found.empty()) << "r " << r << joined(found);
    }
  }
  EXPECT_GT(unmended_crossings, 0) << "the plain chord ring should let the disc cross the hole's edge";
  EXPECT_GT(mended_accepted, 100);
}

}  // namespace
}  // namespace kolvo::nest
