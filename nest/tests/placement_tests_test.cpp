#include "nest/search/placement_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string_view>

#include "nest/tests/test_shapes.h"
#include "tests/support/boost_reference.h"

namespace kolvo::nest {
namespace placement_tests_test {

using test::part;
using test::placed_at;
using test::rect;
using test::ring;
using geometry::Polygon;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

PartShape shape_of(const NestPart& p, double spacing, double in_hole = -1) {
  auto s = build_part_shape(p, 0, {200, 200, spacing, 0, in_hole < 0 ? spacing : in_hole, 0});
  EXPECT_TRUE(s && *s);
  return **s;
}

TEST(FitsAt, RangeHasOneMicronOfSlackAndAloneDecidesOnAnEmptyBoard) {
  const PartShape s = shape_of(part(1, rect(0, 0, 10, 10)), 0);
  const Bounds& r = s.position_range;  // (0, 0) to (190, 190)
  struct Case {
    double x, y;
    bool fits;
  };
  for (const Case c : {Case{r.min_x - 1e-6, 0, true}, Case{r.min_x - 2e-6, 0, false}, Case{r.max_x + 1e-6, 5, true},
                       Case{r.max_x + 2e-6, 5, false}, Case{5, r.max_y + 1e-6, true}, Case{5, r.max_y + 2e-6, false},
                       Case{5, r.min_y - 2e-6, false}}) {
    EXPECT_EQ(fits_at(s, c.x, c.y, {}), c.fits) << c.x << ", " << c.y;
  }
}

// The grown ring reaches a nanometre short of the spacing (without spacing,
// inside the outline by rounding only), so parts meeting exactly fit and any
// overlap beyond rounding does not.
TEST(FitsAt, EdgesMeetingExactlyFitAndAMicronOverlapDoesNot) {
  const PartShape unit = shape_of(part(1, rect(0, 0, 1, 1)), 0);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(unit, 10, 10, 0))};
  struct Case {
    const char* what;
    double x, y;
    bool fits;
  };
  for (const Case c : {Case{"meeting its right edge", 11, 10, true}, Case{"meeting its left edge", 9, 10, true},
                       Case{"meeting its top edge", 10, 11, true}, Case{"meeting a corner", 11, 11, true},
                       Case{"0.001 over its right edge", 10.999, 10, false},
                       Case{"0.001 over its top edge", 10, 10.999, false},
                       Case{"0.001 over its left edge", 9.001, 10, false}, Case{"on top of it", 10, 10, false},
                       Case{"half over it", 10.5, 10.5, false}, Case{"1e-7 over its right edge", 11 - 1e-7, 10, false},
                       Case{"1e-7 over its top edge", 10, 11 - 1e-7, false}}) {
    EXPECT_EQ(fits_at(unit, c.x, c.y, board), c.fits) << c.what;
  }
}

// Without spacing the ring keeps inside the outline only by rounding: two
// triangles meeting along their slanted sides fit, and one pushed a tenth of a
// micrometre into the other does not (a ring a nanometre inside would let such
// a sliver through where a grid row stood that close to a slanted neighbour).
TEST(FitsAt, SlantedEdgesMeetingExactlyFitAndASliverOverlapDoesNot) {
  const PartShape lower = shape_of(part(1, ring({{0, 0}, {4, 0}, {0, 4}})), 0);
  const PartShape upper = shape_of(part(2, ring({{4, 0}, {4, 4}, {0, 4}})), 0);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(lower, 10, 10, 0))};
  for (const auto& [shift, fits] : {std::pair{0.0, true}, std::pair{1e-4, true}, std::pair{-5e-8, false},
                                    std::pair{-1e-6, false}, std::pair{-1e-3, false}}) {
    EXPECT_EQ(fits_at(upper, 10 + shift, 10 + shift, board), fits) << shift;
    EXPECT_EQ(fits_at(upper, 10 + 2 * shift, 10, board), fits) << shift << " along x";
  }
}

TEST(FitsAt, APartInsideAHoleClearOfItsSidesFits) {
  const PartShape frame = shape_of(part(1, rect(0, 0, 50, 50), {rect(10, 10, 30, 30)}), 2);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(frame, 0, 0, 1))};
  const PartShape small = shape_of(part(2, rect(0, 0, 10, 10)), 2);
  EXPECT_TRUE(fits_at(small, 20, 20, board));
  EXPECT_TRUE(fits_at(small, 12, 12, board));   // exactly the clearance from two sides
  EXPECT_FALSE(fits_at(small, 11, 20, board));  // within the clearance of the hole's side
  EXPECT_FALSE(fits_at(small, 5, 20, board));   // across the frame
  EXPECT_TRUE(fits_at(small, 52, 0, board));       // beside the frame, exactly the spacing apart
  EXPECT_FALSE(fits_at(small, 51.999, 0, board));  // a micrometre closer
  EXPECT_FALSE(fits_at(small, 51, 0, board));
}

TEST(FitsAt, TheWidestHoleDecidesWhetherHolesAreTried) {
  // The in-hole ring of a 10 x 10 square with clearance 1 is 12 wide: a hole a
  // little wider holds it (a ring point on the hole's right side would count as
  // outside); one 2e-6 narrower is not even tried.
  const PartShape small = shape_of(part(2, rect(0, 0, 10, 10)), 1);
  const double ring_width = small.in_hole_bounds.max_x - small.in_hole_bounds.min_x;
  ASSERT_NEAR(ring_width, 12 - 2e-6, 1e-9);  // a nanometre short of the clearance on each side
  for (const auto& [narrower, holds] : {std::pair{-1e-4, true}, std::pair{2e-6, false}}) {
    PlacedShape frame;
    frame.outline = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    frame.holes = {{{5, 5}, {5, 35}, {5 + ring_width - narrower, 35}, {5 + ring_width - narrower, 5}}};
    const std::vector<Obstacle> board{Obstacle::from_placed(frame)};
    EXPECT_EQ(fits_at(small, 6, 10, board), holds) << narrower;
    EXPECT_TRUE(fits_at(small, 42, 0, board));
  }
}

Ring star_ring(double r, int points) {
  Ring v;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = M_PI * i / points, radius = i % 2 == 0 ? r : r * 0.45;
    v.push_back({r + radius * std::cos(a), r + radius * std::sin(a)});
  }
  return v;
}

double box_area(const Bounds& b) { return (b.max_x - b.min_x) * (b.max_y - b.min_y); }

// The box lies inside the ring by Boost.Geometry's reckoning, and takes up
// most of the shapes whose boxes are easy to see; rings without area get none.
TEST(InnerBox, LiesInsideTheRingAndFillsMostOfSimpleShapes) {
  struct Case {
    const char* what;
    Ring ring;
    double least_share;  // of the ring's area
  };
  const Ring l_shape{{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}};
  const Ring grown_square = *polygon_points(*grow_outline(rect(0, 0, 40, 20), 3.4));
  const Ring disc = *polygon_points(*Polygon::circle(5, 5, 30));
  for (const Case& c : {Case{"a rectangle", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 0.99},
                        Case{"a rectangle grown with round corners", grown_square, 0.85},
                        Case{"a disc", disc, 0.6}, Case{"a clockwise triangle", {{0, 0}, {0, 30}, {40, 0}}, 0.1},
                        Case{"an L shape", l_shape, 0.3}, Case{"a star", star_ring(50, 5), 0.05}}) {
    const Bounds box = inner_box(c.ring);
    ASSERT_GT(box.max_x, box.min_x) << c.what;
    ASSERT_GT(box.max_y, box.min_y) << c.what;
    const reference::Ring box_ring{{box.min_x, box.min_y}, {box.max_x, box.min_y}, {box.max_x, box.max_y},
                                   {box.min_x, box.max_y}};
    EXPECT_TRUE(reference::within(box_ring, c.ring)) << c.what;
    EXPECT_GE(box_area(box), c.least_share * std::fabs(reference::signed_area(c.ring))) << c.what;
  }
  for (const Ring& flat : {Ring{}, Ring{{0, 0}, {10, 0}}, Ring{{0, 0}, {10, 0}, {20, 0}}})
    EXPECT_EQ(inner_box(flat), kNoBox);
  // An obstacle with a hole may hold a part, so it has no core.
  PlacedShape frame;
  frame.outline = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  frame.holes = {{{5, 5}, {5, 35}, {35, 35}, {35, 5}}};
  EXPECT_EQ(Obstacle::from_placed(frame).core, kNoBox);
}

// Settling a pushed side's tries by how far the ring lies from it gives the
// box of every try put to the test, to the bit: over rings whose corners and
// edges fall near the sides the growth stops at (notches reaching into the
// box, spikes, long edges crossing a side's line past its end, corners on a
// side's line), each turned four ways and moved far from the origin.
bool plain_box_in_ring(const Ring& ring, const EdgeBands& bands, const Bounds& k);

TEST(InnerBox, SettledTriesGiveTheBoxOfEveryTryTested) {
  std::vector<Ring> rings{
      {{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}},
      {{-5, -5}, {15, -5}, {15, 15}, {6, 15}, {6, 10}, {5, 5}, {4, 10}, {4, 15}, {-5, 15}},
      {{0, 0}, {40, 0}, {40, 30}, {21, 30}, {20, 12}, {19, 30}, {0, 30}},
      {{0, 0}, {50, -3}, {52, 20}, {30, 21}, {-40, 60}, {2, 18}},
      {{0, 0}, {30, 0}, {30, 10}, {30, 20}, {10, 20}, {10, 10}, {0, 10}},
      star_ring(50, 5),
      star_ring(12, 7),
      *polygon_points(*Polygon::circle(5, 5, 30)),
      *polygon_points(*grow_outline(rect(0, 0, 40, 20), 3.4)),
      // Combs, whose tooth centres cannot beat the spine's box once found.
      *polygon_points(test::comb(1100, 260, 200, 50)),
      *polygon_points(*grow_outline(test::comb(300, 80, 60, 12), 3.4)),
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> radius(4, 30);
  for (int k = 0; k < 12; ++k) {
    Ring r;
    const int corners = 5 + k * 3;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * M_PI * i / corners, d = radius(random);
      r.push_back({d * std::cos(a), d * std::sin(a)});
    }
    rings.push_back(r);
  }
  std::size_t compared = 0;
  for (const Ring& base : rings)
    for (int turn = 0; turn < 4; ++turn)
      for (const Point shift : {Point{0, 0}, Point{1234.5678, -876.125}}) {
        Ring r;
        for (const Point& p : base) {
          const Point t = turn == 0 ? p : turn == 1 ? Point{-p.y, p.x} : turn == 2 ? Point{-p.x, -p.y} : Point{p.y, -p.x};
          r.push_back({t.x + shift.x, t.y + shift.y});
        }
        const Bounds want = inner_box_by_tests(r);
        // The box from bands made here, and from the ring's bands made beforehand.
        for (const Bounds& got : {inner_box(r), inner_box(r, EdgeBands::build(r), EdgeBands::build_transposed(r))}) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(got.min_x), std::bit_cast<std::uint64_t>(want.min_x));
          ASSERT_EQ(std::bit_cast<std::uint64_t>(got.min_y), std::bit_cast<std::uint64_t>(want.min_y));
          ASSERT_EQ(std::bit_cast<std::uint64_t>(got.max_x), std::bit_cast<std::uint64_t>(want.max_x));
          ASSERT_EQ(std::bit_cast<std::uint64_t>(got.max_y), std::bit_cast<std::uint64_t>(want.max_y));
        }
        compared += want.max_x > want.min_x ? 1 : 0;
      }
  EXPECT_EQ(compared, rings.size() * 8);
  // A prepared shape's cores come from one search on the part's unturned
  // outline ring, turned with the shape (a quarter turn maps a box exactly):
  // the outline core is that box, the collision core that box grown by what
  // the spacing surely adds round it (the arc flattening and touch slack
  // taken off, over the square root of two, less the inset), or the grown
  // ring's own box where that leaves nothing; without a gap (the ring moved
  // inside) the collision core is the shape's own ring's box. Each lies
  // inside its ring: a comb, a hook with an arc and a disc, at gaps from none
  // to wide.
  const Polygon hook = *Polygon::with_arcs(
      {{0, 0}, {60, 0}, {60, 10}, {20, 10}, {20, 40}, {0, 40}},
      {geometry::EdgeArc::straight(), geometry::EdgeArc::straight(), geometry::EdgeArc::straight(),
       geometry::EdgeArc::straight(), geometry::EdgeArc::arc({10, 40}, false), geometry::EdgeArc::straight()});
  const struct {
    const char* what;
    Polygon outline;
  } shapes[] = {{"comb", test::comb(300, 80, 60, 40)}, {"hook", hook.clone()}, {"disc", *Polygon::circle(0, 0, 25)}};
  for (const auto& c : shapes)
    for (double spacing : {0.0, 0.1, 3.4, 12.0}) {
      const SearchSettings settings{2440, 1220, spacing, 10, spacing, 0};
      const NestPart p = part(1, c.outline.clone());
      const Bounds outline_core = inner_box_by_tests(*polygon_points(c.outline));
      const double g = (spacing - 1e-6 - 0.1) / std::numbers::sqrt2 - 1e-3;
      const auto unturned = build_part_shape(p, 0, settings);
      ASSERT_TRUE(unturned && *unturned) << c.what;
      Bounds want = g > 0 ? Bounds{outline_core.min_x - g, outline_core.min_y - g, outline_core.max_x + g,
                                   outline_core.max_y + g}
                          : inner_box_by_tests((*unturned)->collision_points);
      Bounds want_outline = outline_core;
      for (std::int32_t turns : {0, 1, 2, 3}) {
        const auto shape = build_part_shape(p, turns, settings);
        ASSERT_TRUE(shape && *shape);
        const PartShape& s = **shape;
        const Bounds& core = s.collision_core;
        if (spacing > 0) {
          EXPECT_EQ(core, want) << c.what << " " << spacing << " " << turns;
          ASSERT_NE(s.outline_core, nullptr);
          // Shared where the turned outline's ring is the unturned ring turned
          // (straight edges always; an arc may be flattened otherwise).
          const Ring unturned_points = *polygon_points(c.outline);
          Ring turned_points = unturned_points;
          for (std::int32_t t = 0; t < turns; ++t)
            for (Point& q : turned_points) q = {0.0 - q.y, q.x + 0.0};
          const bool shared = turned_points.size() == s.points.size() &&
                              std::equal(turned_points.begin(), turned_points.end(), s.points.begin(),
                                         [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; });
          if (std::string_view(c.what) == "comb") {
            EXPECT_TRUE(shared) << turns;
          }
          EXPECT_EQ(s.outline_core->core(), shared ? want_outline : inner_box_by_tests(s.points))
              << c.what << " " << spacing << " " << turns;
          EXPECT_TRUE(BoxInRing(s.points)(s.outline_core->core())) << c.what << " " << spacing << " " << turns;
        } else {
          EXPECT_EQ(core, inner_box_by_tests(s.collision_points)) << c.what << " " << turns;
        }
        EXPECT_TRUE(BoxInRing(s.collision_points)(core)) << c.what << " " << spacing << " " << turns;
        EXPECT_TRUE(plain_box_in_ring(s.collision_points, EdgeBands::build(s.collision_points), core))
            << c.what << " " << spacing << " " << turns;
        want = {0.0 - want.max_y, want.min_x + 0.0, 0.0 - want.min_y, want.max_x + 0.0};
        want_outline = {0.0 - want_outline.max_y, want_outline.min_x + 0.0, 0.0 - want_outline.min_y,
                        want_outline.max_x + 0.0};
      }
    }
}

// The box test inner_box grows its boxes with, written out plainly: corners
// inside by the band test, no ring corner strictly inside, no proper crossing.
bool plain_box_in_ring(const Ring& ring, const EdgeBands& bands, const Bounds& k) {
  if (!(k.max_x > k.min_x && k.max_y > k.min_y)) return false;
  const Ring box{{k.min_x, k.min_y}, {k.max_x, k.min_y}, {k.max_x, k.max_y}, {k.min_x, k.max_y}};
  for (const Point& c : box)
    if (!point_in_bands(c.x, c.y, bands)) return false;
  for (const Point& v : ring)
    if (v.x > k.min_x && v.x < k.max_x && v.y > k.min_y && v.y < k.max_y) return false;
  return !edges_cross(box, 0, 0, bands);
}

// BoxInRing answers as the plain test for every box, and for every box grown
// by one side from a box found inside. The notched square's notch dips from
// its top side to a corner at (5, 5), met by the box [0, 10] x [0, 10] only
// through that corner (its edges touch the box's side, crossing nothing), so
// only the corner test refuses the box, also when grown from [0, 10] x [0, 5],
// whose side holds the corner; turned four ways, it reaches each side's strip.
TEST(BoxInRing, AnswersAsThePlainTestAlsoForBoxesGrownFromOneFoundInside) {
  const Ring notched{{-5, -5}, {15, -5}, {15, 15}, {6, 15}, {6, 10}, {5, 5}, {4, 10}, {4, 15}, {-5, 15}};
  std::vector<Ring> rings;
  for (int turn = 0; turn < 4; ++turn) {
    Ring r;
    for (const Point& p : notched) r.push_back(turn == 0 ? p : turn == 1 ? Point{-p.y, p.x} : turn == 2 ? Point{-p.x, -p.y} : Point{p.y, -p.x});
    rings.push_back(r);
  }
  rings.push_back(star_ring(12, 7));
  rings.push_back(*polygon_points(*Polygon::circle(0, 0, 11)));
  rings.push_back({{-10, -10}, {0, -10}, {10, -10}, {10, 0}, {0, 0}, {0, 10}, {-10, 10}});
  const std::vector<double> sides{-16, -15, -11, -10, -6, -5, -4.5, -4, 0, 0.5, 4, 5, 5.5, 6, 10, 11, 15, 16};
  std::size_t grown_inside = 0, grown_refused = 0;
  for (const Ring& r : rings) {
    const EdgeBands bands = EdgeBands::build(r);
    const BoxInRing test(r);
    for (double x0 : sides)
      for (double x1 : sides)
        for (double y0 : sides)
          for (double y1 : sides) {
            const Bounds k{x0, y0, x1, y1};
            const bool inside = plain_box_in_ring(r, bands, k);
            ASSERT_EQ(test(k), inside) << x0 << " " << y0 << " " << x1 << " " << y1;
            if (!inside) continue;
            // Every push of one side outward to another listed value.
            for (double to : sides)
              for (int side = 0; side < 4; ++side) {
                Bounds g = k;
                double& moved = side == 0 ? g.min_x : side == 1 ? g.max_x : side == 2 ? g.min_y : g.max_y;
                if (side % 2 == 0 ? !(to < moved) : !(to > moved)) continue;
                moved = to;
                const bool want = plain_box_in_ring(r, bands, g);
                ASSERT_EQ(test(k, g), want) << "grown from " << x0 << " " << y0 << " " << x1 << " " << y1
                                            << " side " << side << " to " << to;
                ++(want ? grown_inside : grown_refused);
              }
          }
  }
  EXPECT_GT(grown_inside, 100u);
  EXPECT_GT(grown_refused, 1000u);
}

// The parts, each turned once, placed in a row at height y from x on, `pitch` apart.
std::vector<Obstacle> placed_in_a_row(const std::vector<NestPart>& parts, const SearchSettings& settings, double x,
                                      double y, double pitch) {
  std::vector<Obstacle> board;
  for (const NestPart& p : parts) {
    auto shape = build_part_shape(p, 1, settings);
    EXPECT_TRUE(shape && *shape) << p.id;
    if (!shape || !*shape) continue;
    board.push_back(Obstacle::from_placed(placed_at(**shape, x, y, 0)));
    x += pitch;
  }
  return board;
}

// Every orientation of every part given to visit(part, turns, shape, exact),
// `exact` the shape without its collision core.
template <class Visit>
void for_each_turned(const std::vector<NestPart>& parts, const SearchSettings& settings, Visit visit) {
  for (const NestPart& p : parts)
    for (std::int32_t turns : {0, 1, 2, 3}) {
      auto built = build_part_shape(p, turns, settings);
      ASSERT_TRUE(built && *built) << p.id << " turned " << turns;
      PartShape exact = **built;
      exact.collision_core = kNoBox;
      visit(p, turns, **built, exact);
    }
}

// The cores only shorten the test: over a grid of positions around placed
// stars, discs, L shapes and rectangles, every orientation of every shape
// gets the answer the exact test alone gives, at no spacing and at 3.4 mm.
TEST(FitsAt, CoresGiveTheAnswersOfTheExactTest) {
  const std::vector<NestPart> parts{part(1, ring(star_ring(25, 5))), part(2, *Polygon::circle(0, 0, 18)),
                                    part(3, ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
                                    part(4, rect(0, 0, 45, 12))};
  for (double spacing : {0.0, 3.4}) {
    const SearchSettings settings{400, 400, spacing, 0, spacing, 0};
    const std::vector<Obstacle> board = placed_in_a_row(parts, settings, 60, 150, 70);
    std::vector<Obstacle> bare = board;
    for (Obstacle& o : bare) o.core = kNoBox;
    std::size_t refused = 0;
    for_each_turned(parts, settings, [&](const NestPart& p, std::int32_t turns, const PartShape& shape,
                                         const PartShape& exact) {
      for (double px = 30; px < 340; px += 3)
        for (double py = 100; py < 220; py += 3) {
          const bool fits = fits_at(exact, px, py, bare);
          ASSERT_EQ(fits_at(shape, px, py, board), fits) << p.id << " turned " << turns << " at " << px << ", " << py;
          if (!fits) ++refused;
        }
    });
    // Enough refusals that the cores had work to do.
    EXPECT_GT(refused, 1000u) << spacing;
  }
}

// A perforated plate: a 90 x 60 rectangle with a grid of 6 mm square holes.
NestPart perforated_plate(std::int32_t id) {
  std::vector<Polygon> holes;
  for (double x = 8; x < 80; x += 14)
    for (double y = 8; y < 50; y += 14) holes.push_back(rect(x, y, 6, 6));
  return part(id, rect(0, 0, 90, 60), std::move(holes));
}

// Whether the shape placed so lies within the obstacle's box: where it fits,
// in one of the obstacle's holes.
bool held_inside(const Obstacle& o, const PartShape& shape, double dx, double dy) {
  const Bounds& b = shape.bounds;
  return b.min_x + dx > o.bounds.min_x && b.max_x + dx < o.bounds.max_x && b.min_y + dy > o.bounds.min_y &&
         b.max_y + dy < o.bounds.max_y;
}

// A holed outline has no core, as a part may stand in a hole; against a shape
// no hole can hold, its solid core (the holes left out) refuses where the
// cores meet, and every answer stays the exact test's: around a frame with a
// wide hole, a perforated plate and an L with a slot, shapes the holes may
// hold and shapes too large for every hole.
TEST(FitsAt, SolidCoresOfHoledOutlinesGiveTheAnswersOfTheExactTest) {
  const std::vector<NestPart> holed{
      part(1, rect(0, 0, 80, 80), {rect(20, 20, 40, 40)}), perforated_plate(2),
      part(3, ring({{0, 0}, {70, 0}, {70, 20}, {20, 20}, {20, 70}, {0, 70}}), {rect(5, 30, 8, 30)})};
  const std::vector<NestPart> probes{part(11, rect(0, 0, 4, 4)), part(12, *Polygon::circle(0, 0, 3)),
                                     part(13, rect(0, 0, 30, 12)), part(14, ring(star_ring(14, 5))),
                                     part(15, ring({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 35}, {0, 35}}))};
  for (double spacing : {0.0, 2.5}) {
    const SearchSettings settings{400, 300, spacing, 0, spacing, 0};
    const std::vector<Obstacle> board = placed_in_a_row(holed, settings, 30, 110, 110);
    ASSERT_EQ(board.size(), holed.size());
    std::vector<Obstacle> bare = board;
    for (Obstacle& o : bare) {
      ASSERT_EQ(o.core, kNoBox);  // every one has holes
      ASSERT_TRUE(o.solid_core.max_x > o.solid_core.min_x && o.solid_core.max_y > o.solid_core.min_y);
      EXPECT_TRUE(BoxInRing(o.outline)(o.solid_core));
      o.solid_core = kNoBox;
    }
    std::size_t held = 0, by_solid_cores = 0;
    for_each_turned(probes, settings, [&](const NestPart& p, std::int32_t turns, const PartShape& shape,
                                          const PartShape& exact) {
      for (double px = 10; px < 360; px += 2.3)
        for (double py = 80; py < 220; py += 1.9) {
          const bool fits = fits_at(exact, px, py, bare);
          ASSERT_EQ(fits_at(shape, px, py, board), fits)
              << p.id << " turned " << turns << " at " << px << ", " << py << " spacing " << spacing;
          const double dx = px - shape.bounds.min_x, dy = py - shape.bounds.min_y;
          for (const Obstacle& o : board) {
            const Bounds& k = shape.collision_core;
            const Bounds& c = refusing_core(shape, o);
            if (may_hold_in_hole(shape, o)) {
              // None, or one beside every hole where the shape keeps the spacing in a hole.
              if (shape.in_hole_is_collision) {
                for (const ObstacleHole& h : o.holes)
                  EXPECT_TRUE(c.min_x > h.bounds.max_x || c.max_x < h.bounds.min_x || c.min_y > h.bounds.max_y ||
                              c.max_y < h.bounds.min_y);
              } else {
                EXPECT_EQ(c, kNoBox);
              }
              if (fits && held_inside(o, shape, dx, dy)) ++held;
            } else if (k.min_x + dx < c.max_x && c.min_x < k.max_x + dx && k.min_y + dy < c.max_y &&
                       c.min_y < k.max_y + dy) {
              ++by_solid_cores;
            }
          }
        }
    });
    // The small shapes stood in holes, and the solid cores settled many refusals.
    EXPECT_GT(held, 500u) << spacing;
    EXPECT_GT(by_solid_cores, 10000u) << spacing;
  }
}

// The hint and the rows it skips only shorten a column's scan: stepping up
// columns around placed stars, discs, L shapes, rectangles and a frame with a
// hole, every orientation of every shape gets at each row the plain test's
// answer, and every row a refusal skips is one the plain test refuses.
TEST(FitsAmong, HintsAndTheRowsTheySkipGiveTheAnswersOfThePlainTest) {
  const std::vector<NestPart> parts{part(1, ring(star_ring(25, 5))), part(2, *Polygon::circle(0, 0, 18)),
                                    part(3, ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
                                    part(4, rect(0, 0, 45, 12)), part(5, rect(0, 0, 50, 50), {rect(8, 8, 34, 34)})};
  for (double spacing : {0.0, 3.4}) {
    const SearchSettings settings{420, 400, spacing, 0, spacing, 0};
    std::vector<Obstacle> board;
    double x = 40;
    for (const NestPart& p : parts) {
      auto shape = build_part_shape(p, 1, settings);
      ASSERT_TRUE(shape && *shape);
      board.push_back(Obstacle::from_placed(placed_at(**shape, x, 150, 0)));
      x += 70;
    }
    const std::vector<std::reference_wrapper<const Obstacle>> near(board.begin(), board.end());
    std::size_t skipped = 0;
    for (const NestPart& p : parts)
      for (std::int32_t turns : {0, 1, 2, 3}) {
        auto built = build_part_shape(p, turns, settings);
        ASSERT_TRUE(built && *built);
        const PartShape& shape = **built;
        for (double px = 20; px < 400; px += 3.7) {
          FitHint hint;
          for (double py = 80; py < 260; py += 0.7) {
            const bool fits = fits_among(shape, px, py, near);
            ASSERT_EQ(fits_among(shape, px, py, near, hint), fits)
                << p.id << " turned " << turns << " at " << px << ", " << py;
            if (fits) continue;
            const double below = hint_refused_below(shape, px, py, hint);
            ASSERT_GE(below, py);
            while (py + 0.7 < below && py + 0.7 < 260) {
              py += 0.7;
              ++skipped;
              ASSERT_FALSE(fits_among(shape, px, py, near)) << p.id << " turned " << turns << " skipped " << px << ", " << py;
            }
          }
        }
      }
    // Enough skipped rows that the hints had work to do.
    EXPECT_GT(skipped, 10000u) << spacing;
  }
}

// With a hint the corner walks take only the corners whose heights lie
// within the other outline's bands, in height order. Without cores to settle
// them first, small shapes stepped over and wholly inside large ones (where
// no edges cross and only a corner shows the overlap) get the answers of the
// plain walk over every corner, as does a large square over wholly held
// obstacles, and so do the positions around them.
TEST(FitsAmong, TheHintedCornerWalksGiveTheAnswersOfThePlainWalks) {
  const std::vector<NestPart> large{part(1, ring(star_ring(40, 5))), part(2, *Polygon::circle(0, 0, 30)),
                                    part(3, ring({{0, 0}, {90, 0}, {90, 25}, {25, 25}, {25, 80}, {0, 80}}))};
  const std::vector<NestPart> small{part(4, rect(0, 0, 6, 4)), part(5, ring({{0, 0}, {7, 0}, {3, 5}})),
                                    part(6, rect(0, 0, 100, 100))};
  for (double spacing : {0.0, 1.5}) {
    const SearchSettings settings{400, 300, spacing, 0, spacing, 0};
    std::vector<Obstacle> board;
    double x = 30;
    for (const NestPart& p : large) {
      auto shape = build_part_shape(p, 0, settings);
      ASSERT_TRUE(shape && *shape);
      board.push_back(Obstacle::from_placed(placed_at(**shape, x, 100, 0)));
      board.back().core = kNoBox;
      x += 110;
    }
    const std::vector<std::reference_wrapper<const Obstacle>> near(board.begin(), board.end());
    std::size_t inside = 0;
    for (const NestPart& p : small)
      for (std::int32_t turns : {0, 1}) {
        auto built = build_part_shape(p, turns, settings);
        ASSERT_TRUE(built && *built);
        PartShape shape = **built;
        shape.collision_core = kNoBox;
        ASSERT_TRUE(shape.rising_ordered);
        for (double px = 10; px < 380; px += 1.3) {
          FitHint hint;
          for (double py = 80; py < 220; py += 1.1) {
            const bool fits = fits_among(shape, px, py, near);
            ASSERT_EQ(fits_among(shape, px, py, near, hint), fits)
                << p.id << " turned " << turns << " at " << px << ", " << py;
            const double dx = px - shape.bounds.min_x, dy = py - shape.bounds.min_y;
            const Point corner = shape.collision_points.front();
            if (!fits && !std::any_of(board.begin(), board.end(), [&](const Obstacle& o) {
                  return edges_cross(shape.collision_points, dx, dy, o.bands);
                }) && std::any_of(board.begin(), board.end(), [&](const Obstacle& o) {
                  return point_in_bands(corner.x + dx, corner.y + dy, o.bands);
                })) {
              ++inside;
            }
          }
        }
      }
    // Enough positions wholly inside another outline that the walks had work to do.
    EXPECT_GT(inside, 3000u) << spacing;
  }
}

// A strip notched from both long sides in turn, each notch reaching past
// the middle: a serpentine whose ring runs along one side and back along
// the other, so that a band across the notches holds its edges rising by
// height and then falling.
Polygon serpentine(double length, double height, double depth, int notches) {
  std::vector<Point> v{{0, 0}};
  const double pitch = length / (notches + 1);
  for (int i = 1; i <= notches; ++i) {
    const double x0 = pitch * (i - 0.2), x1 = pitch * (i + 0.2);
    v.insert(v.end(), {{x0, 0}, {x0, depth}, {x1, depth}, {x1, 0}});
  }
  v.insert(v.end(), {{length, 0}, {length, height}});
  for (int i = notches; i >= 1; --i) {
    const double x0 = pitch * (i - 0.3), x1 = pitch * (i - 0.75);
    v.insert(v.end(), {{x0, height}, {x0, height - depth}, {x1, height - depth}, {x1, height}});
  }
  v.push_back({0, height});
  return ring(std::move(v));
}

// The bound a refusal gives from a hint just noted (the walks started at its
// corner, each corner's place and gap from one walk over its column) is the
// plain walks' bound, to the bit: stepping up columns around placed stars,
// discs, L shapes, slanted and random outlines, a frame with a hole and a comb
// (whose turned columns cross many long edges, where the walks stop once no
// exit can reach further), every orientation of each, at two spacings; with
// the columns' level index (EdgeBands::levels) and without it (every edge
// walked).
TEST(HintRefusedBelow, TheBoundFromANotedHintIsTheBoundOfThePlainWalks) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  auto random_ring = [&](int corners, double radius) {
    std::vector<Point> points;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * std::numbers::pi * (i + 0.8 * unit(random)) / corners;
      const double r = radius * (0.35 + 0.65 * unit(random));
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return ring(points);
  };
  const std::vector<NestPart> parts{part(1, ring(star_ring(25, 5))), part(2, *Polygon::circle(0, 0, 18)),
                                    part(3, ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
                                    part(4, ring({{0, 0}, {40, 7}, {33, 31}, {4, 22}})),
                                    part(5, rect(0, 0, 50, 50), {rect(8, 8, 34, 34)}), part(6, random_ring(23, 28)),
                                    part(7, random_ring(40, 22)), part(8, test::comb(50, 46, 38, 9)),
                                    // Turned, its teeth lie across the columns, a hundred edges to a
                                    // column, each in ring order by height (falling or rising).
                                    part(9, test::comb(200, 40, 30, 50)), part(10, serpentine(220, 40, 27, 14))};
  auto without_levels = [](EdgeBands& columns) {
    columns.levels.clear();
    columns.level_starts.clear();
    columns.others.clear();
    columns.others_starts.clear();
  };
  std::size_t with_levels = 0;
  for (const bool levels : {true, false})
  for (double spacing : {0.0, 2.3}) {
    const SearchSettings settings{560, 400, spacing, 0, spacing, 0};
    std::vector<Obstacle> board;
    double x = 40;
    for (const NestPart& p : parts) {
      auto shape = build_part_shape(p, 1, settings);
      ASSERT_TRUE(shape && *shape);
      // The long comb and the serpentine stand across the rows the scan walks.
      const Point at = p.id == 9 ? Point{495, 105} : p.id == 10 ? Point{440, 70} : Point{x, 150 + (x / 10 - 4) * 2.9};
      board.push_back(Obstacle::from_placed(placed_at(**shape, at.x, at.y, 0)));
      if (!levels) without_levels(board.back().columns);
      with_levels += board.back().columns.levels.size();
      x += 62;
    }
    const std::vector<std::reference_wrapper<const Obstacle>> near(board.begin(), board.end());
    std::size_t by_shape_corner = 0, by_obstacle_corner = 0, reaching = 0;
    for (const NestPart& p : parts)
      for (std::int32_t turns : {0, 1, 2, 3}) {
        auto built = build_part_shape(p, turns, settings);
        ASSERT_TRUE(built && *built);
        PartShape& shape = **built;
        if (!levels) without_levels(shape.collision_columns);
        for (double px = 20; px < 540; px += 2.9) {
          FitHint hint;
          for (double py = 80; py < 280; py += 0.9) {
            if (fits_among(shape, px, py, near, hint) || !hint.holds) continue;
            const double plain = hint_refused_below_by_tests(shape, px, py, hint);
            const double noted = hint_refused_below(shape, px, py, hint);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(noted), std::bit_cast<std::uint64_t>(plain))
                << p.id << " turned " << turns << " at " << px << ", " << py << ": " << noted << " for " << plain;
            if (hint.fresh) ++(hint.obstacle_corner ? by_obstacle_corner : by_shape_corner);
            if (plain > py) ++reaching;
          }
        }
      }
    // Enough refusals of each kind that both walks had work to do.
    EXPECT_GT(by_shape_corner, 5000u) << spacing;
    EXPECT_GT(by_obstacle_corner, 500u) << spacing;
    EXPECT_GT(reaching, 5000u) << spacing;
  }
  // The turned combs' and serpentine's columns hold levels.
  EXPECT_GT(with_levels, 500u);
}

TEST(RingInsideHole, APointInABandWithoutEdgesIsOutside) {
  const Ring gap_ring{{0, 0}, {10, 0}, {10, 100}, {0, 100}};
  const EdgeBands built = EdgeBands::build(gap_ring);
  EdgeBands sparse = EdgeBands::from_bands({{{{0, 0}, {10, 0}}, {{10, 0}, {10, 100}}, {{0, 100}, {0, 0}}}, {}, {}, {}});
  sparse.min_x = built.min_x;
  sparse.max_x = built.max_x;
  sparse.min_y = built.min_y;
  sparse.max_y = built.max_y;
  sparse.bands_per_unit = 0.04;
  const ObstacleHole with_empty_band{gap_ring, ring_bounds(gap_ring),
                                     HoleEdges({sparse, EdgeBands::build_transposed(gap_ring)})};
  EXPECT_TRUE(point_in_bands(5, 10, sparse));
  EXPECT_FALSE(point_in_bands(5, 50, sparse));
  EXPECT_FALSE(ring_inside_hole(with_empty_band, {{4, 40}, {6, 40}, {6, 60}, {4, 60}}, 0, 0));
}

TEST(EdgesCross, ProperCrossingsOnlyCollinearNever) {
  const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const EdgeBands bands = EdgeBands::build(square);
  EXPECT_TRUE(edges_cross({{5, 5}, {15, 5}, {15, 6}}, 0, 0, bands));
  EXPECT_FALSE(edges_cross({{2, 0}, {8, 0}, {8, -5}}, 0, 0, bands));  // along the bottom side
  EXPECT_FALSE(edges_cross({{2, 2}, {8, 2}, {8, 8}}, 0, 0, bands));
  EXPECT_TRUE(edges_cross({{2, 2}, {8, 2}, {8, 8}}, 5, 0, bands));  // moved across the right side
}

// Testing each edge through the other ring's transposed bands where it spans
// fewer of them gives the answers of the bands alone: rings of long upright,
// flat and slanted edges, stars and discs moved over a grid that puts corners
// on each other's edges and lines, touching and crossing.
TEST(EdgesCross, TheTransposedBandsGiveTheAnswersOfTheBands) {
  const std::vector<Ring> rings{{{0, 0}, {40, 0}, {40, 3}, {3, 3}, {3, 30}, {0, 30}},
                                {{0, 0}, {2, 0}, {2, 25}, {0, 25}},
                                {{0, 0}, {30, 0}, {30, 1}},
                                star_ring(14, 6),
                                *polygon_points(*Polygon::circle(0, 0, 9))};
  std::size_t crossing = 0, apart = 0;
  for (const Ring& fixed : rings) {
    const EdgeBands bands = EdgeBands::build(fixed);
    const EdgeBands columns = EdgeBands::build_transposed(fixed);
    for (const Ring& moving : rings)
      for (double dx = -45; dx <= 45; dx += 1.5)
        for (double dy = -35; dy <= 35; dy += 1.25) {
          const bool want = edges_cross(moving, dx, dy, bands);
          ASSERT_EQ(edges_cross(moving, dx, dy, bands, columns), want) << dx << ", " << dy;
          ++(want ? crossing : apart);
        }
  }
  EXPECT_GT(crossing, 3000u);
  EXPECT_GT(apart, 3000u);
}

// The slide gap is where the fit test's answer changes along the slide: free
// everywhere up to it (sampled, so a gap reaching past a spike or through a
// part shows), blocked 0.01 mm beyond it; with nothing in the way, free down
// to the range's end. Seeded pairs of every kind of part, both axes, with and
// without spacing, a third of the obstacles frames whose window holds the
// part (its gap the window's edge's, not the frame's outline's); NaN only
// where a hole holds a part whose in-hole ring is not its collision ring.
TEST(SlideGap, FreeUpToTheGapAndBlockedJustBeyondIt) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> offset(-70, 70);
  int measured = 0, met = 0, held = 0;
  for (const double spacing : {0.0, 3.4}) {
    const SearchSettings settings{400, 400, spacing, 0, spacing, 0};
    for (int trial = 0; trial < 225; ++trial) {
      const bool framed = trial % 3 == 0;
      const NestPart fixed_part = framed ? part(1, rect(0, 0, 140, 140), {rect(20, 20, 100, 100)}) : test::random_part(1, rng);
      auto fixed_shape = build_part_shape(fixed_part, static_cast<std::int32_t>(rng() % 4), settings);
      auto moving_shape = build_part_shape(test::random_part(2, rng), static_cast<std::int32_t>(rng() % 4), settings);
      ASSERT_TRUE(fixed_shape && *fixed_shape && moving_shape && *moving_shape);
      const PartShape& moving = **moving_shape;
      const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(**fixed_shape, 150, 150, 1))};
      const bool along_x = trial % 2 == 0;
      // A start beyond the obstacle along the slide, shifted across it; or
      // in the frame's window.
      const double across = 150 + offset(rng), along = 230 + offset(rng) / 4;
      const double x = framed ? 210 + offset(rng) / 3 : along_x ? along : across;
      const double y = framed ? 210 + offset(rng) / 3 : along_x ? across : along;
      if (!fits_at(moving, x, y, board)) continue;
      const double gap = slide_gap(moving, x, y, board[0], along_x);
      ASSERT_FALSE(std::isnan(gap)) << trial;
      held += framed && !fits_at(moving, x, y, std::vector<Obstacle>{Obstacle::outline_only(board[0].outline)});
      ++measured;
      ASSERT_GE(gap, 0) << trial;
      auto at = [&](double d) { return along_x ? fits_at(moving, x - d, y, board) : fits_at(moving, x, y - d, board); };
      const double range_end = (along_x ? x - moving.position_range.min_x : y - moving.position_range.min_y);
      const double reach = std::fmin(gap - 1e-6, range_end);
      for (int k = 0; k <= 40; ++k) EXPECT_TRUE(at(reach * k / 40)) << "trial " << trial << " spacing " << spacing;
      if (gap + 0.01 < range_end) {
        ++met;
        EXPECT_FALSE(at(gap + 0.01)) << "trial " << trial << " spacing " << spacing << " gap " << gap;
      }
    }
  }
  EXPECT_GT(met, 60);
  EXPECT_GT(measured - met, 10);  // some slides pass the obstacle
  EXPECT_GT(held, 20);            // some start in the window
  // Where the in-hole clearance is not the spacing, a held part's gap is not measured.
  const SearchSettings other{400, 400, 3, 0, 2, 0};
  auto frame = build_part_shape(part(1, rect(0, 0, 140, 140), {rect(20, 20, 100, 100)}), 0, other);
  auto square = build_part_shape(part(2, rect(0, 0, 10, 10)), 0, other);
  ASSERT_TRUE(frame && *frame && square && *square);
  const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(**frame, 150, 150, 1))};
  ASSERT_TRUE(fits_at(**square, 210, 210, board));
  EXPECT_TRUE(std::isnan(slide_gap(**square, 210, 210, board[0], true)));
}

// The rise's gap: free up to it (less a micrometre), blocked just beyond; for
// random parts below, beside and inside the holes of random obstacles, and
// for the cases drawn by hand: a part in an L-shape's open corner (nothing
// above), under an overhang, under a slope and in a frame's window (the
// hole's edge above, not the frame's outline); NaN only where a hole holds a
// part whose in-hole ring is not its collision ring.
TEST(RiseGap, FreeUpToTheGapAndBlockedJustBeyondIt) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Drawn {
    const char* what;
    NestPart obstacle;
    double ox, oy;  // the obstacle's place
    double x, y;    // the square's place
    double gap;     // expected, to a micrometre; inf for none, NaN for the fit test's
    double in_hole = -1;
  };
  const Drawn drawn[] = {
      {"in an L's open corner", part(1, ring({{0, 0}, {150, 0}, {150, 30}, {30, 30}, {30, 150}, {0, 150}})), 20, 20, 110,
       60, inf},
      {"under an overhang", part(1, ring({{0, 0}, {30, 0}, {30, 120}, {150, 120}, {150, 150}, {0, 150}})), 20, 20, 80,
       60, 140 - 60 - 10 - 3},
      {"under a slope", part(1, ring({{0, 0}, {150, 50}, {0, 50}})), 20, 140, 80, 60, kNaN},
      {"in a window", part(1, rect(0, 0, 150, 150), {rect(30, 30, 90, 90)}), 20, 20, 80, 60, 140 - 60 - 10 - 3},
      {"in a window, another clearance", part(1, rect(0, 0, 150, 150), {rect(30, 30, 90, 90)}), 20, 20, 80, 60, kNaN,
       2},
  };
  for (const Drawn& d : drawn) {
    const PartShape square = shape_of(part(2, rect(0, 0, 10, 10)), 3, d.in_hole);
    const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(shape_of(d.obstacle, 0), d.ox, d.oy, 1))};
    ASSERT_TRUE(fits_at(square, d.x, d.y, board)) << d.what;
    const double gap = rise_gap(square, d.x, d.y, board[0]);
    if (d.in_hole >= 0) {
      EXPECT_TRUE(std::isnan(gap)) << d.what;
      continue;
    }
    if (std::isinf(d.gap)) {
      EXPECT_EQ(gap, inf) << d.what;
    } else if (std::isfinite(d.gap)) {
      EXPECT_NEAR(gap, d.gap, 1e-6) << d.what;
    } else {
      ASSERT_TRUE(std::isfinite(gap)) << d.what;
      // The slope's gap by the fit test alone: the last free place by bisection.
      double free = 0, blocked = 200;
      for (int i = 0; i < 60; ++i) {
        const double mid = (free + blocked) / 2;
        (fits_at(square, d.x, d.y + mid, board) ? free : blocked) = mid;
      }
      EXPECT_NEAR(gap, free, 1e-6) << d.what;
    }
  }
  std::mt19937_64 rng(19);
  std::uniform_real_distribution<double> offset(-90, 90);
  int measured = 0, met = 0, held = 0;
  for (const double spacing : {0.0, 3.4}) {
    const SearchSettings settings{400, 400, spacing, 0, spacing, 0};
    for (int trial = 0; trial < 300; ++trial) {
      // A third of the obstacles a frame whose window may hold the part.
      const bool framed = trial % 3 == 0;
      const NestPart fixed_part = framed ? part(1, rect(0, 0, 140, 140), {rect(20, 20, 100, 100)}) : test::random_part(1, rng);
      auto fixed_shape = build_part_shape(fixed_part, static_cast<std::int32_t>(rng() % 4), settings);
      auto moving_shape = build_part_shape(test::random_part(2, rng), static_cast<std::int32_t>(rng() % 4), settings);
      ASSERT_TRUE(fixed_shape && *fixed_shape && moving_shape && *moving_shape);
      const PartShape& moving = **moving_shape;
      const std::vector<Obstacle> board{Obstacle::from_placed(placed_at(**fixed_shape, 150, 150, 1))};
      // Below the obstacle, beside it, or in the window.
      const double x = (framed ? 210 : 150) + offset(rng) / (framed ? 3 : 1);
      const double y = (framed ? 210 : 150) + offset(rng) / (framed ? 3 : 1);
      if (!fits_at(moving, x, y, board)) continue;
      const double gap = rise_gap(moving, x, y, board[0]);
      ASSERT_FALSE(std::isnan(gap)) << trial;
      ASSERT_GE(gap, 0) << trial;
      ++measured;
      held += !board[0].holes.empty() && may_hold_in_hole(moving, board[0]) &&
              fits_at(moving, x, y, std::vector<Obstacle>{Obstacle::outline_only(board[0].outline)}) == false;
      const double range_end = moving.position_range.max_y - y;
      const double reach = std::fmin(gap - 1e-6, range_end);
      for (int k = 0; k <= 40; ++k)
        EXPECT_TRUE(fits_at(moving, x, y + reach * k / 40, board)) << "trial " << trial << " spacing " << spacing;
      if (gap + 0.01 < range_end) {
        ++met;
        EXPECT_FALSE(fits_at(moving, x, y + gap + 0.01, board)) << "trial " << trial << " spacing " << spacing;
      }
    }
  }
  EXPECT_GT(met, 60);
  EXPECT_GT(measured - met, 10);  // some rises pass the obstacle
  EXPECT_GT(held, 20);            // some start in a hole
}

// The slide's gap walks the corners nearest the obstacle first and stops
// where the rest lie further than the gap found: the same gap, to the bit, as
// the walk over every corner in ring order, for combs (hundreds of corners
// side by side along either axis, notches facing or not) and random parts,
// in every turn, from starts beside, behind and across the obstacle.
TEST(SlideGap, NearestCornersFirstGiveTheWholeWalksGap) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> offset(-150, 150);
  int compared = 0, finite = 0;
  for (const double spacing : {0.0, 3.4}) {
    const SearchSettings settings{2000, 2000, spacing, 0, spacing, 0};
    for (int trial = 0; trial < 120; ++trial) {
      const NestPart fixed_part =
          trial % 3 == 0 ? test::random_part(1, rng)
                         : test::part(1, test::comb(300, 120, 90 - trial % 4 * 20, 40 + trial % 5 * 10));
      const NestPart moving_part =
          trial % 3 == 1 ? test::random_part(2, rng) : test::part(2, test::comb(260, 100, 70, 35));
      auto fixed_shape = build_part_shape(fixed_part, static_cast<std::int32_t>(rng() % 4), settings);
      auto moving_shape = build_part_shape(moving_part, static_cast<std::int32_t>(rng() % 4), settings);
      ASSERT_TRUE(fixed_shape && *fixed_shape && moving_shape && *moving_shape);
      const PartShape& moving = **moving_shape;
      const Obstacle obstacle = Obstacle::from_placed(placed_at(**fixed_shape, 600, 600, 1));
      for (const bool along_x : {true, false}) {
        const double x = 600 + offset(rng) * (along_x ? 1 : 0.5) + (along_x ? 350 : 0);
        const double y = 600 + offset(rng) * (along_x ? 0.5 : 1) + (along_x ? 0 : 350);
        const double gap = slide_gap(moving, x, y, obstacle, along_x);
        const double whole = ring_slide_gap(moving.collision_points, moving.collision_bands, moving.collision_columns,
                                            x - moving.bounds.min_x, y - moving.bounds.min_y, obstacle,
                                            along_x ? 2 : 0);
        if (std::isnan(gap)) continue;
        ++compared;
        finite += std::isfinite(gap) ? 1 : 0;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(gap), std::bit_cast<std::uint64_t>(whole))
            << "trial " << trial << (along_x ? " along x " : " along y ") << gap << " " << whole;
      }
    }
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(finite, 200);
}

}  // namespace
}  // namespace kolvo::nest
