#include "nest/search/obstacle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "nest/search/placement_tests.h"

#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace obstacle_test {

PlacedShape placed(Ring outline, std::vector<Ring> holes = {}) {
  PlacedShape s;
  s.footprint = outline;
  s.outline = std::move(outline);
  s.holes = std::move(holes);
  return s;
}

Ring box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

TEST(Obstacle, HolesGiveTheirWidestAndTallestFromDifferentHoles) {
  const Obstacle plain = Obstacle::from_placed(placed(box(0, 0, 10, 10)));
  EXPECT_TRUE(plain.holes.empty());
  EXPECT_EQ(plain.widest_hole, 0);
  EXPECT_EQ(plain.tallest_hole, 0);

  const Obstacle framed = Obstacle::from_placed(placed(box(0, 0, 100, 100), {box(5, 5, 40, 10), box(50, 50, 15, 30)}));
  ASSERT_EQ(framed.holes.size(), 2u);
  EXPECT_EQ(framed.widest_hole, 40);
  EXPECT_EQ(framed.tallest_hole, 30);
  EXPECT_EQ(framed.holes[1].bounds, (Bounds{50, 50, 65, 80}));
  EXPECT_EQ(framed.bounds, (Bounds{0, 0, 100, 100}));
}

TEST(Obstacle, HullOfTrianglesAndOfTwoPoints) {
  const Obstacle tri = Obstacle::from_placed(placed({{0, 1}, {1, 0}, {0, 0}}));
  EXPECT_EQ(tri.hull, (Ring{{0, 0}, {1, 0}, {0, 1}}));
  const Ring two{{3, 3}, {1, 1}};
  EXPECT_EQ(Obstacle::from_placed(placed(two)).hull, two);
}

// The contact score tests points against the hull through its edge bands; the
// answer must be the even-odd rule over every hull edge, also on the corners'
// heights (where the bands split), on the hull's edges and corners, and just
// beside them. A hull of many corners has many bands.
TEST(Obstacle, HullBandsAgreeWithTheCrossingRuleOverEveryEdge) {
  const auto crossing_rule = [](const Ring& ring, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Point a = ring[i], b = ring[(i + 1) % n];
      if ((y < a.y) == (y < b.y) || (x >= a.x && x >= b.x)) continue;
      if ((x < a.x && x < b.x) || x < b.x + (y - b.y) * (a.x - b.x) / (a.y - b.y)) inside = !inside;
    }
    return inside;
  };
  Ring many;
  for (int k = 0; k < 40; ++k) {
    const double t = 2 * 3.14159265358979 * k / 40;
    many.push_back({50 + 40 * std::cos(t), 30 + 25 * std::sin(t)});
  }
  const std::vector<Ring> outlines{many, {{0, 0}, {10, 0}, {10, 4}, {6, 4}, {6, 9}, {0, 9}}, box(2, 3, 7, 5)};
  for (const Ring& outline : outlines) {
    const Obstacle o = Obstacle::from_placed(placed(outline));
    ASSERT_GT(o.hull.size(), 3u);
    std::vector<double> xs, ys;
    for (const Point& q : o.hull) {
      for (double d : {-1e-9, 0.0, 1e-9, 0.37}) {
        xs.push_back(q.x + d);
        ys.push_back(q.y + d);
      }
    }
    for (double x : xs)
      for (double y : ys)
        ASSERT_EQ(point_in_bands(x, y, o.hull_bands), crossing_rule(o.hull, x, y)) << x << ", " << y;
  }
}

TEST(Obstacle, AnEmptyOutlineHasInvertedBounds) {
  const Obstacle empty = Obstacle::from_placed(placed({}));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(empty.bounds, (Bounds{inf, inf, -inf, -inf}));
  EXPECT_TRUE(empty.hull.empty());
}

// The outline alone answers the overlap test and every slide gap as the
// whole obstacle does, to the bit: a comb, an L and a disc, each probe ring
// standing on a grid round it.
TEST(Obstacle, TheOutlineAloneAnswersTheOverlapAndSlideTestsOfTheWhole) {
  const std::vector<Ring> outlines{*polygon_points(test::comb(120, 40, 30, 17)),
                                   box(3, 2, 50, 20),
                                   {{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}},
                                   *polygon_points(*geometry::Polygon::circle(20, 20, 18))};
  const std::vector<Ring> probes{box(0, 0, 7, 5), *polygon_points(test::comb(30, 12, 9, 5))};
  std::size_t overlapping = 0, finite_gaps = 0;
  for (const Ring& outline : outlines) {
    const Obstacle whole = Obstacle::from_placed(placed(outline));
    const Obstacle lean = Obstacle::outline_only(outline);
    EXPECT_EQ(lean.bounds, whole.bounds);
    EXPECT_TRUE(lean.holes.empty() && lean.hull.empty());
    for (const Ring& probe : probes) {
      const EdgeBands bands = EdgeBands::build(probe), columns = EdgeBands::build_transposed(probe);
      for (double dx = whole.bounds.min_x - 35; dx < whole.bounds.max_x + 5; dx += 2.3)
        for (double dy = whole.bounds.min_y - 15; dy < whole.bounds.max_y + 5; dy += 1.9) {
          const bool overlap = overlaps(probe, bands, dx, dy, whole);
          ASSERT_EQ(overlaps(probe, bands, dx, dy, lean), overlap) << dx << ", " << dy;
          if (overlap) {
            ++overlapping;
            continue;
          }
          for (int direction = 0; direction < 4; ++direction) {
            const double gap = ring_slide_gap(probe, bands, columns, dx, dy, whole, direction);
            const double lean_gap = ring_slide_gap(probe, bands, columns, dx, dy, lean, direction);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(lean_gap), std::bit_cast<std::uint64_t>(gap))
                << dx << ", " << dy << " direction " << direction;
            if (std::isfinite(gap)) ++finite_gaps;
          }
        }
    }
  }
  EXPECT_GT(overlapping, 1000u);
  EXPECT_GT(finite_gaps, 1000u);
}

TEST(PlacedShape, CloneCopiesEverything) {
  PlacedShape s = placed(box(0, 0, 2, 2), {box(0.5, 0.5, 1, 1)});
  s.position = {4, 5};
  s.part = 9;
  s.turns = 3;
  const PlacedShape c = s.clone();
  EXPECT_EQ(c.outline, s.outline);
  EXPECT_EQ(c.holes, s.holes);
  EXPECT_EQ(c.position, s.position);
  EXPECT_EQ(c.part, 9);
  EXPECT_EQ(c.turns, 3);
}

TEST(SortedNestParts, LargerBoxFirstThenSmallerId) {
  const std::vector<NestPart> parts{test::part(7, test::rect(0, 0, 5, 10)), test::part(9, test::rect(0, 0, 20, 10)),
                                    test::part(3, test::rect(0, 0, 10, 20))};
  const std::vector<NestPart> sorted = sorted_nest_parts(parts);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].id, 3);
  EXPECT_EQ(sorted[1].id, 9);
  EXPECT_EQ(sorted[2].id, 7);
  EXPECT_EQ(sorted[0].outline.get(), parts[2].outline.get());
}

// The placed copy as the search makes it: its outline the shape's ring moved,
// and the shape's core to move with it.
PlacedShape placed_from_shape(const PartShape& shape, double x, double y) {
  PlacedShape p = test::placed_at(shape, x, y, 1);
  p.core_source = shape.outline_core;
  p.core_move = {x - shape.bounds.min_x, y - shape.bounds.min_y};
  return p;
}

// A core moved with its shape stands where the core found again for the
// moved outline would: inside the outline, and the fit tests against the
// obstacle give the answers they give with the core found again (a core only
// spares exact tests). Spacing 0 takes the collision core as the outline's.
TEST(MovedCore, GivesTheFitAnswersOfTheCoreFoundAgain) {
  const std::vector<NestPart> parts{
      test::part(1, test::rect(0, 0, 40, 25)),
      test::part(2, test::ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}})),
      test::part(3, test::ring({{0, 0}, {50, 0}, {10, 30}})),
      test::part(4, *geometry::Polygon::circle(0, 0, 18)),
      test::part(5, test::ring({{0, 0}, {30, 0}, {30, 30}, {22, 30}, {22, 8}, {8, 8}, {8, 30}, {0, 30}}))};
  const Point places[] = {{100.3, 80.7}, {123.456789, 201.1}, {300.0 / 7, 1.0 / 3 + 150}};
  for (double spacing : {0.0, 2.5}) {
    const SearchSettings settings{400, 300, spacing, 1, spacing, 0};
    std::vector<PartShape> probes;
    for (const NestPart& p : {test::part(9, test::rect(0, 0, 6, 6)), test::part(9, *geometry::Polygon::circle(0, 0, 4))})
      probes.push_back(**build_part_shape(p, 0, settings));
    std::size_t refused = 0;
    for (const NestPart& p : parts)
      for (std::int32_t turns : {0, 1, 2, 3}) {
        auto built = build_part_shape(p, turns, settings);
        ASSERT_TRUE(built && *built);
        const PartShape& shape = **built;
        ASSERT_NE(shape.outline_core, nullptr);
        for (const Point& at : places) {
          const PlacedShape placed = placed_from_shape(shape, at.x, at.y);
          const std::optional<Bounds> moved = moved_core(placed);
          ASSERT_TRUE(moved.has_value()) << p.id << " turned " << turns;
          ASSERT_TRUE(moved->max_x > moved->min_x && moved->max_y > moved->min_y) << p.id << " turned " << turns;
          EXPECT_TRUE(BoxInRing(placed.outline)(*moved)) << p.id << " turned " << turns << " spacing " << spacing;
          const Obstacle fast = Obstacle::from_placed(placed);
          EXPECT_EQ(fast.core, *moved);
          PlacedShape plain_placed = placed;
          plain_placed.core_source = nullptr;
          const Obstacle plain = Obstacle::from_placed(plain_placed);
          EXPECT_EQ(plain.core, inner_box(placed.outline));
          for (const PartShape& probe : probes)
            for (double px = plain.bounds.min_x - 8; px < plain.bounds.max_x + 2; px += 0.7)
              for (double py = plain.bounds.min_y - 8; py < plain.bounds.max_y + 2; py += 0.9) {
                const bool fits = fits_among(probe, px, py, {plain});
                ASSERT_EQ(fits_among(probe, px, py, {fast}), fits)
                    << p.id << " turned " << turns << " at " << px << ", " << py << " spacing " << spacing;
                if (!fits) ++refused;
              }
        }
      }
    // Enough refusals deep inside that the cores had work to do.
    EXPECT_GT(refused, 20000u) << spacing;
  }
}

// Against an obstacle with holes the fit test gives the plain rule's answer,
// read from the exact tests alone: apart boxes fit; a shape whose in-hole ring
// lies inside a hole (its box within the hole's, every corner inside and no
// edge across) fits; otherwise it fits where its collision ring and the outline
// do not overlap. The box of material beside the holes and the box-shaped
// hole's shortcut only spare tests. Whole-millimetre sizes and half-millimetre
// steps put the probes exactly on the holes' sides too; the clearance in the
// holes is the spacing (where the material's box refuses) or less.
TEST(HoledObstacle, FitAnswersAreThePlainRules) {
  const std::vector<NestPart> obstacles{
      test::part(1, test::rect(0, 0, 60, 40), {test::rect(10, 10, 40, 20)}),
      test::part(2, test::rect(0, 0, 80, 40), {test::rect(5, 5, 30, 30), test::rect(45, 5, 30, 30)}),
      test::part(3, test::rect(0, 0, 60, 60), {test::ring({{10, 10}, {50, 10}, {10, 50}})}),
      test::part(4, test::rect(0, 0, 60, 40), {test::ring({{8, 8}, {52, 8}, {52, 20}, {20, 20}, {20, 32}, {8, 32}})}),
      // A window a micrometre short of the outline's side.
      test::part(5, test::rect(0, 0, 60, 40), {test::rect(10, 10, 49.999999, 20)})};
  auto plain_rule = [](const PartShape& s, double px, double py, const Obstacle& o) {
    const double dx = px - s.bounds.min_x, dy = py - s.bounds.min_y;
    const Bounds& b = s.collision_bounds;
    if (b.min_x + dx > o.bounds.max_x || b.max_x + dx < o.bounds.min_x || b.min_y + dy > o.bounds.max_y ||
        b.max_y + dy < o.bounds.min_y)
      return true;
    const Bounds& ib = s.in_hole_bounds;
    for (const ObstacleHole& h : o.holes)
      if (ib.min_x + dx >= h.bounds.min_x && ib.min_y + dy >= h.bounds.min_y && ib.max_x + dx <= h.bounds.max_x &&
          ib.max_y + dy <= h.bounds.max_y && ring_inside_hole(h, s.in_hole_points, dx, dy))
        return true;
    return !overlaps(s.collision_points, s.collision_bands, dx, dy, o);
  };
  for (const double spacing : {2.0, 3.0}) {
    const SearchSettings settings{400, 300, spacing, 1, 2, 0};
    std::vector<PartShape> probes;
    for (const NestPart& p : {test::part(9, test::rect(0, 0, 8, 6)), test::part(9, *geometry::Polygon::circle(0, 0, 3)),
                              test::part(9, test::ring({{0, 0}, {9, 0}, {9, 3}, {3, 3}, {3, 7}, {0, 7}}))})
      probes.push_back(**build_part_shape(p, 0, settings));
    for (const NestPart& part : obstacles)
      for (std::int32_t turns : {0, 1, 2, 3}) {
        const PartShape shape = **build_part_shape(part, turns, settings);
        const Obstacle o = Obstacle::from_placed(test::placed_at(shape, 100, 100, part.id));
        ASSERT_FALSE(o.holes.empty());
        std::size_t held = 0, refused = 0;
        for (const PartShape& probe : probes)
          for (double px = o.bounds.min_x - 10; px < o.bounds.max_x + 2; px += 0.5)
            for (double py = o.bounds.min_y - 10; py < o.bounds.max_y + 2; py += 0.5) {
              const bool fits = plain_rule(probe, px, py, o);
              ASSERT_EQ(fits_among(probe, px, py, {o}), fits)
                  << part.id << " turned " << turns << " at " << px << ", " << py << " spacing " << spacing;
              const double dx = px - probe.bounds.min_x, dy = py - probe.bounds.min_y;
              const Bounds& b = probe.collision_bounds;
              if (fits && !(b.min_x + dx > o.bounds.max_x || b.max_x + dx < o.bounds.min_x ||
                            b.min_y + dy > o.bounds.max_y || b.max_y + dy < o.bounds.min_y))
                ++held;
              if (!fits) ++refused;
            }
        // Both answers came up many times: shapes in the holes, and refused.
        EXPECT_GT(held, 200u) << part.id << " turned " << turns << " spacing " << spacing;
        EXPECT_GT(refused, 2000u) << part.id << " turned " << turns << " spacing " << spacing;
      }
  }
}

// Where the outline is not the shape's ring moved to the bit, or the part has
// holes or the coordinates are too large, the core is found again.
TEST(MovedCore, IsTakenOnlyForAnOutlineThatIsTheShapesRingMoved) {
  const SearchSettings settings{400, 300, 0, 1, 0, 0};
  const PartShape shape = **build_part_shape(test::part(1, test::rect(0, 0, 40, 25)), 0, settings);
  struct Case {
    const char* what;
    void (*change)(PlacedShape&);
  };
  const Case cases[] = {
      {"no source", [](PlacedShape& p) { p.core_source = nullptr; }},
      {"a corner one unit in the last place off",
       [](PlacedShape& p) { p.outline[2].x = std::nextafter(p.outline[2].x, 1e9); }},
      {"a corner fewer", [](PlacedShape& p) { p.outline.pop_back(); }},
      {"a move not the outline's", [](PlacedShape& p) { p.core_move.y += 1; }},
      {"a hole", [](PlacedShape& p) { p.holes.push_back(box(110, 90, 5, 5)); }},
      {"a NaN move", [](PlacedShape& p) { p.core_move.x = std::numeric_limits<double>::quiet_NaN(); }},
  };
  const PlacedShape base = placed_from_shape(shape, 100.3, 80.7);
  ASSERT_TRUE(moved_core(base).has_value());
  for (const Case& c : cases) {
    PlacedShape p = base;
    c.change(p);
    EXPECT_FALSE(moved_core(p).has_value()) << c.what;
    const Obstacle o = Obstacle::from_placed(p);
    if (p.holes.empty()) {
      EXPECT_EQ(o.core, inner_box(p.outline)) << c.what;
      EXPECT_EQ(o.solid_core, o.core) << c.what;
    } else {
      // The outline's core, holes left out, still moves with the shape.
      EXPECT_EQ(o.core, kNoBox);
      ASSERT_TRUE(moved_outline_core(p).has_value());
      EXPECT_EQ(o.solid_core, *moved_outline_core(base));
    }
  }
  // Far from the origin, the move's rounding is no longer negligible beside the inset.
  const PlacedShape far = placed_from_shape(shape, 3e9, 80.7);
  EXPECT_FALSE(moved_core(far).has_value());
}

}  // namespace
}  // namespace kolvo::nest
