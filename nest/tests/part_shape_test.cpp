#include "nest/search/part_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "nest/tests/test_shapes.h"
#include "part/polygon_parts.h"

namespace kolvo::nest {
namespace part_shape_test {

using geometry::EdgeArc;
using geometry::Polygon;
using test::part;
using test::rect;

SearchSettings area(double w, double h, double spacing, double edge, double in_hole) {
  return {w, h, spacing, edge, in_hole, 0};
}

TEST(BuildPartShape, AQuarterTurnedRectangleAndItsRange) {
  const NestPart p = part(1, rect(0, 0, 100, 50));
  auto shape = build_part_shape(p, 1, area(400, 300, 3, 5, 3));
  ASSERT_TRUE(shape.has_value());
  ASSERT_TRUE(shape->has_value());
  const PartShape& s = **shape;
  EXPECT_EQ(s.bounds, (Bounds{-50, 0, 0, 100}));
  EXPECT_EQ(s.position_range, (Bounds{5, 5, 400 - 5 - 50, 300 - 5 - 100}));
  EXPECT_EQ(s.turns, 1);
  EXPECT_EQ(s.points.size(), 4u);
  // Grown by the spacing less a nanometre.
  EXPECT_NEAR(s.collision_bounds.min_x, -53 + 1e-6, 1e-9);
  EXPECT_NEAR(s.collision_bounds.max_y, 103 - 1e-6, 1e-9);
  EXPECT_EQ(s.part.outline.get(), p.outline.get());
}

TEST(BuildPartShape, FitSlackAgainstTheArea) {
  struct Case {
    double width;
    bool fits;
  };
  // The area less twice the edge clearance is 90 wide.
  for (const Case c : {Case{90, true}, Case{90 + 5e-7, true}, Case{90 + 1e-5, false},
                       Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
    auto outline = Polygon::rect(0, 0, c.width, 10);
    if (!outline) {
      EXPECT_FALSE(c.fits);  // a NaN width is refused before it could be tried
      continue;
    }
    auto shape = build_part_shape(part(1, *outline), 0, area(100, 100, 3, 5, 3));
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->has_value(), c.fits) << c.width;
  }
  // Quarter-turned, the height decides.
  auto shape = build_part_shape(part(1, rect(0, 0, 10, 91)), 1, area(100, 100, 3, 5, 3));
  ASSERT_TRUE(shape.has_value());
  EXPECT_FALSE(shape->has_value());
}

TEST(BuildPartShape, EqualClearancesShareTheCollisionRing) {
  auto shape = build_part_shape(part(1, rect(0, 0, 20, 10)), 0, area(100, 100, 3, 0, 3));
  ASSERT_TRUE(shape && *shape);
  EXPECT_EQ((*shape)->in_hole_points, (*shape)->collision_points);
  auto other = build_part_shape(part(1, rect(0, 0, 20, 10)), 0, area(100, 100, 3, 0, 1));
  ASSERT_TRUE(other && *other);
  EXPECT_NEAR((*other)->in_hole_bounds.max_x, 21 - 1e-6, 1e-9);
}

TEST(BuildPartShape, HolesAreTurnedAndNotGrown) {
  auto shape = build_part_shape(part(1, rect(0, 0, 40, 20), {rect(10, 5, 20, 10)}), 2, area(100, 100, 3, 0, 3));
  ASSERT_TRUE(shape && *shape);
  ASSERT_EQ((*shape)->holes.size(), 1u);
  EXPECT_EQ(ring_bounds((*shape)->holes[0]), (Bounds{-30, -15, -10, -5}));
}

double ring_area(const Ring& r) {
  double twice = 0;
  for (std::size_t i = 0; i < r.size(); ++i) twice += geometry::cross(r[i], r[(i + 1) % r.size()]);
  return twice / 2;
}

// Every orientation's rings come from one offset in the part's own frame,
// turned: they must agree with the turned outline grown on its own (bounds
// and area, to the offset's rounding), for the spacing and a different in-hole
// clearance, an arc-edged and a deeply notched outline, and a gap too small to
// grow by (the inset path). One shared offset and one made per call agree too.
// An L whose upright ends in a half circle: straight edges and an arc.
Polygon hooked_outline() {
  return *Polygon::with_arcs({{0, 0}, {60, 0}, {60, 10}, {20, 10}, {20, 40}, {0, 40}},
                             {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::straight(), EdgeArc::straight(),
                              EdgeArc::arc({10, 40}, false), EdgeArc::straight()});
}

TEST(BuildPartShape, OneOffsetServesEveryOrientation) {
  const Polygon hooked = hooked_outline();
  struct Case {
    const char* what;
    Polygon outline;
    double spacing, in_hole;
  };
  const Case cases[] = {
      {"hook, spacing 3, in-hole 1", hooked.clone(), 3, 1},
      {"comb, spacing 2", test::comb(300, 80, 60, 40), 2, 2},
      {"hook, no gap to grow by", hooked.clone(), 5e-10, 0},
  };
  // The turned outline grown on its own by the gap less the touching slack
  // (a micrometre's thousandth), or by the whole gap below that.
  auto own_ring = [](const Polygon& turned, double gap) {
    if (!(gap > 0)) return polygon_points(turned).value();
    return polygon_points(grow_outline(turned, gap > 1e-6 ? gap - 1e-6 : gap).value()).value();
  };
  for (const Case& c : cases) {
    const NestPart p = part(1, c.outline.clone());
    const SearchSettings settings = area(2000, 2000, c.spacing, 0, c.in_hole);
    const GrownRingsOnce shared;
    for (std::int32_t turns = 0; turns < 4; ++turns) {
      const auto with = build_part_shape(p, turns, settings, &shared);
      clear_area_free_shapes();  // so that `alone` makes its own offset rather than copying `with`
      const auto alone = build_part_shape(p, turns, settings);
      ASSERT_TRUE(with && *with && alone && *alone) << c.what << " " << turns;
      const PartShape& s = **with;
      EXPECT_EQ(s.collision_points, (*alone)->collision_points) << c.what << " " << turns;
      EXPECT_EQ(s.in_hole_points, (*alone)->in_hole_points) << c.what << " " << turns;
      const Polygon turned = part::turned_quarters(c.outline, static_cast<unsigned>(turns)).value();
      const struct {
        const Ring& got;
        double gap;
      } rings[] = {{s.collision_points, c.spacing}, {s.in_hole_points, c.in_hole}};
      for (const auto& r : rings) {
        const Ring want = own_ring(turned, r.gap);
        const Bounds got_box = ring_bounds(r.got), want_box = ring_bounds(want);
        EXPECT_NEAR(got_box.min_x, want_box.min_x, 1e-6) << c.what << " " << turns << " gap " << r.gap;
        EXPECT_NEAR(got_box.min_y, want_box.min_y, 1e-6) << c.what << " " << turns << " gap " << r.gap;
        EXPECT_NEAR(got_box.max_x, want_box.max_x, 1e-6) << c.what << " " << turns << " gap " << r.gap;
        EXPECT_NEAR(got_box.max_y, want_box.max_y, 1e-6) << c.what << " " << turns << " gap " << r.gap;
        EXPECT_NEAR(ring_area(r.got), ring_area(want), 1e-3) << c.what << " " << turns << " gap " << r.gap;
      }
    }
  }
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A part's grown rings, kept from an earlier GrownRingsOnce, are the rings
// grown anew for that outline and those settings, to the bit: after rings
// grown for the same outline at another spacing or in-hole clearance, for a
// copy of the outline, for another outline, and after the store is emptied.
TEST(GrownRingsOnce, KeptRingsAreThoseGrownAnew) {
  const NestPart hook = part(1, hooked_outline());
  const NestPart hook_copy = part(2, hooked_outline());
  const NestPart comb = part(3, test::comb(300, 80, 60, 40));
  struct Case {
    const char* what;
    NestPart first;
    SearchSettings first_settings;
    NestPart then;
    SearchSettings then_settings;
    bool clear_between;
  };
  const Case cases[] = {
      {"same outline and settings", hook, area(400, 300, 3, 5, 1), hook, area(400, 300, 3, 5, 1), false},
      {"another area only", hook, area(400, 300, 3, 5, 1), hook, area(900, 700, 3, 0, 1), false},
      {"another spacing", hook, area(400, 300, 3, 5, 1), hook, area(400, 300, 2, 5, 1), false},
      {"another in-hole clearance", hook, area(400, 300, 3, 5, 1), hook, area(400, 300, 3, 5, 2), false},
      {"in-hole clearance that of the spacing", hook, area(400, 300, 3, 5, 1), hook, area(400, 300, 3, 5, 3), false},
      {"a copy of the outline", hook, area(400, 300, 3, 5, 1), hook_copy, area(400, 300, 3, 5, 1), false},
      {"another outline", comb, area(400, 300, 3, 5, 1), hook, area(400, 300, 3, 5, 1), false},
      {"emptied between", hook, area(400, 300, 3, 5, 1), hook, area(400, 300, 3, 5, 1), true},
  };
  for (const Case& c : cases) {
    clear_own_outline_cores();
    const GrownRingsOnce first;
    ASSERT_TRUE(first.rings(c.first, c.first_settings)) << c.what;
    if (c.clear_between) clear_own_outline_cores();
    const GrownRingsOnce then;
    const auto& got = then.rings(c.then, c.then_settings);
    const auto want = grown_rings(c.then, c.then_settings);
    ASSERT_TRUE(got && want) << c.what;
    EXPECT_TRUE(same_bits(got->collision, want->collision)) << c.what;
    EXPECT_TRUE(same_bits(got->in_hole, want->in_hole)) << c.what;
  }
  clear_own_outline_cores();
}
bool same_bits(const Bounds& a, const Bounds& b) { return std::memcmp(&a, &b, sizeof(Bounds)) == 0; }
bool same_bits(const EdgeBands& a, const EdgeBands& b) {
  return same_bits(a.edges, b.edges) && a.starts == b.starts && same_bits(a.band_min_x, b.band_min_x) &&
         same_bits(a.band_max_x, b.band_max_x) && same_bits(a.levels, b.levels) &&
         a.level_starts == b.level_starts && a.others == b.others && a.others_starts == b.others_starts &&
         same_bits(std::vector<double>{a.min_x, a.max_x, a.min_y, a.max_y, a.bands_per_unit},
                   std::vector<double>{b.min_x, b.max_x, b.min_y, b.max_y, b.bands_per_unit});
}

// Every field of two shapes, to the bit; the name of the first that differs.
const char* first_difference(const PartShape& a, const PartShape& b) {
  if (!same_bits(a.points, b.points)) return "points";
  if (!same_bits(a.collision_points, b.collision_points)) return "collision_points";
  if (!same_bits(a.collision_bands, b.collision_bands)) return "collision_bands";
  if (!same_bits(a.collision_columns, b.collision_columns)) return "collision_columns";
  if (!same_bits(a.collision_rising, b.collision_rising) || a.rising_ordered != b.rising_ordered) return "rising";
  if (!same_bits(a.collision_leftmost, b.collision_leftmost) || a.leftmost_ordered != b.leftmost_ordered)
    return "leftmost";
  if (!same_bits(a.collision_bounds, b.collision_bounds)) return "collision_bounds";
  if (!same_bits(a.collision_core, b.collision_core)) return "collision_core";
  if (!same_bits(a.in_hole_points, b.in_hole_points)) return "in_hole_points";
  if (!same_bits(a.in_hole_bounds, b.in_hole_bounds)) return "in_hole_bounds";
  if (a.holes.size() != b.holes.size()) return "holes";
  for (std::size_t i = 0; i < a.holes.size(); ++i)
    if (!same_bits(a.holes[i], b.holes[i])) return "holes";
  if ((a.outline_core == nullptr) != (b.outline_core == nullptr)) return "outline_core";
  if (a.outline_core && (!same_bits(a.outline_core->points(), b.outline_core->points()) ||
                         !same_bits(a.outline_core->core(), b.outline_core->core())))
    return "outline_core";
  if (a.part.id != b.part.id || a.part.outline != b.part.outline || a.part.holes != b.part.holes) return "part";
  if (!same_bits(a.bounds, b.bounds)) return "bounds";
  if (!same_bits(a.position_range, b.position_range)) return "position_range";
  if (a.turns != b.turns) return "turns";
  if (std::memcmp(&a.contact_spacing, &b.contact_spacing, sizeof(double)) != 0 || !a.contact || !b.contact ||
      !same_bits(a.contact->sampling().samples, b.contact->sampling().samples))
    return "contact";
  return nullptr;
}

// The four orientations' bands, columns and sorted corners, however many of
// them a part's orientations share, are those their own collision rings
// build, to the bit: for shapes of many and few corners, coordinates at zero of either
// sign and below it, built in either order, with and without a gap that
// leaves the grown ring as made.
TEST(BuildPartShape, EachOrientationsBandsAreItsOwnRingsToTheBit) {
  std::vector<std::pair<const char*, Polygon>> shapes = {
      {"hook", hooked_outline()},
      {"comb", test::comb(1100, 260, 200, 50)},
      {"L about the origin", test::ring({{-0.0, -0.0}, {40, -0.0}, {40, 10}, {0.0, 10}, {0.0, 30}, {-20, 30}, {-20, 0.0}})},
      {"triangle", test::ring({{0, 0}, {7.25, -3.5}, {2, 9}})},
  };
  std::mt19937_64 rng(11);
  for (int k = 0; k < 6; ++k) shapes.emplace_back("random", test::random_part(k, rng).outline->clone());
  int derived = 0;
  for (const auto& [what, outline] : shapes)
    for (const double spacing : {3.4, 5e-10})
      for (const bool backwards : {false, true}) {
        const NestPart p = part(1, outline.clone());
        const SearchSettings settings = area(4000, 4000, spacing, 0, spacing);
        const GrownRingsOnce shared;
        for (std::int32_t i = 0; i < 4; ++i) {
          const std::int32_t turns = backwards ? 3 - i : i;
          clear_area_free_shapes();
          const auto shape = build_part_shape(p, turns, settings, &shared);
          ASSERT_TRUE(shape && *shape) << what << " " << turns;
          const PartShape& s = **shape;
          EXPECT_TRUE(same_bits(s.collision_bands, EdgeBands::build(s.collision_points))) << what << " " << turns;
          EXPECT_TRUE(same_bits(s.collision_columns, EdgeBands::build_transposed(s.collision_points)))
              << what << " " << turns;
          // So are its corners sorted by height and by x, ties in std::sort's order.
          Ring rising = s.collision_points, leftmost = s.collision_points;
          std::sort(rising.begin(), rising.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
          std::sort(leftmost.begin(), leftmost.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
          EXPECT_TRUE(same_bits(s.collision_rising, rising)) << what << " " << turns;
          EXPECT_TRUE(same_bits(s.collision_leftmost, leftmost)) << what << " " << turns;
          // Asked again once its frames are handed over, it builds them anew.
          const auto again = shared.turned_bands(p, settings, s.collision_points, static_cast<unsigned>(turns));
          if (!again) continue;
          ++derived;
          EXPECT_TRUE(same_bits(again->rows, s.collision_bands)) << what << " " << turns;
          EXPECT_TRUE(same_bits(again->columns, s.collision_columns)) << what << " " << turns;
        }
      }
  // The gap of 3.4 takes the shared builds, the tiny one its own.
  EXPECT_EQ(derived, static_cast<int>(shapes.size()) * 2 * 4);
}

// A shape made once is copied for another area of the same spacing and
// in-hole clearance: each second build, after a first on another area, is
// the shape that area's own build gives, field for field to the bit, or no
// shape where the area does not take the part.
TEST(BuildPartShape, AShapeMadeForOneAreaServesAnotherToTheBit) {
  const Polygon hooked = hooked_outline();
  struct Case {
    const char* what;
    NestPart first, second;  // the second may be another record of the same polygons
    SearchSettings before, after;
  };
  const NestPart hook = part(1, hooked.clone());
  const NestPart framed = part(2, rect(0, 0, 40, 20), {rect(10, 5, 20, 10)});
  const NestPart combed = part(3, test::comb(300, 80, 60, 40));
  const Case cases[] = {
      {"wider area", hook, hook, area(400, 300, 3, 5, 1), area(405, 300, 3, 5, 1)},
      {"longer area", combed, combed, area(1220, 2440, 2, 5, 2), area(1220, 2445, 2, 5, 2)},
      {"another edge clearance", framed, framed, area(200, 100, 3, 0, 3), area(200, 100, 3, 7, 3)},
      {"another spacing", hook, hook, area(400, 300, 3, 5, 3), area(400, 300, 2, 5, 3)},
      {"another in-hole clearance", framed, framed, area(200, 100, 3, 0, 3), area(200, 100, 3, 0, 1)},
      // Below the touch slack the rings are inset by the area's longer side.
      {"no gap, longer side changes", hook, hook, area(400, 300, 5e-10, 5, 0), area(900, 300, 5e-10, 5, 0)},
      {"no gap, shorter side changes", hook, hook, area(400, 300, 0, 5, 0), area(400, 350, 0, 5, 0)},
      {"a copy of the polygons, another id", hook, part(7, hooked.clone()), area(400, 300, 3, 5, 1),
       area(500, 300, 3, 5, 1)},
      {"too narrow for it", combed, combed, area(1220, 2440, 2, 5, 2), area(250, 2440, 2, 5, 2)},
  };
  for (const Case& c : cases) {
    for (std::int32_t turns = 0; turns < 4; ++turns) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << turns << " turns");
      clear_area_free_shapes();
      ASSERT_TRUE(build_part_shape(c.first, turns, c.before));
      const std::size_t kept = area_free_shape_count();
      const auto copied = build_part_shape(c.second, turns, c.after);
      // Every shape made from the kept one holds its holes, not a copy.
      const auto again = build_part_shape(c.second, turns, c.after);
      ASSERT_TRUE(copied && again && copied->has_value() == again->has_value());
      if (copied->has_value() && !(**copied).holes.empty()) {
        EXPECT_EQ(&(**again).holes.rings(), &(**copied).holes.rings());
      }
      clear_area_free_shapes();
      const auto own = build_part_shape(c.second, turns, c.after);
      ASSERT_TRUE(copied && own);
      ASSERT_EQ(copied->has_value(), own->has_value());
      if (!own->has_value()) continue;
      EXPECT_STREQ(first_difference(**copied, **own), nullptr);
      EXPECT_EQ(kept, 1u);
    }
  }
}

// The least distance from c to the ring's edges.
double edge_clearance_from(const Ring& r, Point c) {
  double least = 1e300;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Point a = r[i];
    const Point b = r[(i + 1) % r.size()];
    const double t = std::clamp(((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y)) /
                                    ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)),
                                0.0, 1.0);
    least = std::fmin(least, std::hypot(a.x + t * (b.x - a.x) - c.x, a.y + t * (b.y - a.y) - c.y));
  }
  return least;
}

TEST(PolygonPoints, StraightRingsKeepTheirVertices) {
  const Polygon tri = test::ring({{0, 0}, {5, 0}, {1, 4}});
  for (RingSide side : {RingSide::Enclosing, RingSide::Enclosed}) {
    auto points = polygon_points_on_side(tri, side);
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(*points, tri.vertices());
  }
}

// The enclosing ring holds the true region and stands at most 0.1 mm off it;
// the enclosed ring lies inside: convex arcs of small and large radius, and a
// concave arc, whose sides swap.
TEST(PolygonPoints, ArcsBecomePiecesOnTheAskedSide) {
  // A 10 mm square whose top edge bows in, about (5, 15).
  const Polygon bitten = *Polygon::with_arcs({{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                             {EdgeArc::straight(), EdgeArc::straight(), EdgeArc::arc({5, 15}, true),
                                              EdgeArc::straight()});
  struct Case {
    const char* what;
    Polygon polygon;
    double arc_length;
  };
  const Case cases[] = {
      {"small disc", *Polygon::circle(0, 0, 1.72), 2 * M_PI * 1.72},
      {"large disc", *Polygon::circle(0, 0, 30), 2 * M_PI * 30},
      {"stadium", test::slot(40, 6), 2 * M_PI * 6},
      {"bitten square", bitten.clone(), std::sqrt(50.0) * M_PI / 2},
  };
  for (const Case& c : cases) {
    auto outside = polygon_points(c.polygon);
    auto inside = polygon_points_on_side(c.polygon, RingSide::Enclosed);
    ASSERT_TRUE(outside && inside) << c.what;
    const double area = c.polygon.signed_area();
    EXPECT_GT(ring_area(*outside), area) << c.what;
    EXPECT_LE(ring_area(*outside), area + 0.1 * c.arc_length) << c.what;
    EXPECT_LT(ring_area(*inside), area) << c.what;
    EXPECT_GE(ring_area(*inside), area - 0.1 * c.arc_length) << c.what;
  }
  // Every edge of the large disc's enclosing ring stays outside the circle.
  EXPECT_GE(edge_clearance_from(polygon_points(*Polygon::circle(0, 0, 30)).value(), {0, 0}), 30 - 1e-9);
  // The bite's enclosing ring keeps to the arc's own circle (chords), the
  // enclosed one stands off it (tangents).
  EXPECT_GE(edge_clearance_from(polygon_points_on_side(bitten, RingSide::Enclosed).value(), {5, 15}),
            std::sqrt(50.0) - 1e-9);
}

TEST(GrowOutline, RoundCornersAndTheUngrownFallback) {
  const Polygon grown = grow_outline(rect(0, 0, 10, 10), 2).value();
  EXPECT_TRUE(grown.has_arcs());
  EXPECT_NEAR(grown.bounds().min_x, -2, 1e-9);
  EXPECT_NEAR(grown.bounds().max_y, 12, 1e-9);
  // Shrinking a thin sliver away leaves no outer piece: the polygon comes back.
  const Polygon sliver = rect(0, 0, 10, 1);
  EXPECT_EQ(grow_outline(sliver, -2).value(), sliver);
}

// A strip 1100 x 260 whose top edge has 311 notches 200 deep: 1,248 corners.
Ring comb_ring() {
  Ring r{{0, 0}, {1100, 0}, {1100, 260}};
  const double pitch = 1100.0 / 312;
  for (int i = 311; i >= 1; --i) {
    const double x1 = pitch * i + pitch / 4, x0 = pitch * i - pitch / 4;
    r.insert(r.end(), {{x1, 260}, {x1, 60}, {x0, 60}, {x0, 260}});
  }
  r.push_back({0, 260});
  return r;
}

TEST(EdgeBands, BandCounts) {
  auto ring_of = [](std::size_t n) {
    Ring r;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      r.push_back({std::cos(a), std::sin(a)});
    }
    return r;
  };
  struct Case {
    std::size_t points;
    std::size_t bands;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{10, 5}, Case{127, 63}, Case{128, 64}, Case{500, 64}}) {
    EXPECT_EQ(EdgeBands::build(ring_of(c.points)).count(), c.bands) << c.points;
  }
  // A comb of 311 notches 200 mm deep in a strip 260 mm high: at 64 bands
  // each of its 622 long edges would be listed in some fifty; fewer bands list
  // the ring about kBandListings times over, and across x (the transposed
  // bands) its short edges keep the 64.
  const Ring teeth = comb_ring();
  const EdgeBands bands = EdgeBands::build(teeth);
  EXPECT_LT(bands.count(), 64u);
  EXPECT_GT(bands.count(), 1u);
  EXPECT_LE(bands.edges.size(), (kBandListings + 1) * teeth.size());
  EXPECT_EQ(EdgeBands::build_transposed(teeth).count(), 64u);
  EXPECT_TRUE(EdgeBands::build({}).band(0).empty());
  const EdgeBands single = EdgeBands::build({{2, 3}});
  ASSERT_EQ(single.band(0).size(), 1u);
  EXPECT_EQ(single.band(0)[0].from, single.band(0)[0].to);
}

TEST(EdgeBands, WhichBandsAnEdgeLandsIn) {
  // Eight points, four bands of height 2.5 over 0..10.
  const Ring r{{0, 0}, {10, 0}, {10, 2}, {5, 2}, {5, 10}, {2, 10}, {2, 3}, {0, 3}};
  const EdgeBands b = EdgeBands::build(r);
  ASSERT_EQ(b.count(), 4u);
  EXPECT_DOUBLE_EQ(b.bands_per_unit, 0.4);
  auto count = [&](Point from, Point to) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < b.count(); ++k) {
      for (const Edge& e : b.band(k)) n += (e.from == from && e.to == to) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(count({0, 0}, {10, 0}), 1u);  // horizontal: one band
  EXPECT_EQ(count({5, 2}, {5, 10}), 4u);  // spanning (almost) the whole height
  EXPECT_EQ(count({0, 3}, {0, 0}), 2u);   // the closing edge is indexed too
  EXPECT_EQ(b.band(0).back().from, (Point{0, 3}));  // ... and comes last in its bands
  EXPECT_EQ(b.band_of(10), 3u);
  EXPECT_EQ(b.band_of(-5), 0u);
  EXPECT_EQ(b.band_of(std::numeric_limits<double>::quiet_NaN()), 0u);

  const EdgeBands flat = EdgeBands::build({{0, 1}, {4, 1}, {9, 1}, {2, 1}});
  EXPECT_EQ(flat.bands_per_unit, 0);
  EXPECT_EQ(flat.count(), 2u);
  EXPECT_EQ(flat.band(0).size(), 4u);
  EXPECT_TRUE(flat.band(1).empty());
}

// The band layout against a plain reference: each band's edges listed one
// vector per band, in ring order, and each band's extent along x. The one array must hold the same edges in
// the same bands and order (the point and crossing tests' answers, to the bit,
// depend on the order an edge is met in), for rings of every band count,
// transposed ones and rings with a NaN corner included.
TEST(EdgeBands, FlatLayoutHoldsEveryBandsEdgesInRingOrder) {
  auto reference = [](const Ring& points) {
    const EdgeBands shape = EdgeBands::build(points);  // for the heights and band_of only
    std::vector<std::vector<Edge>> bands(shape.count());
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Point& p = points[i];
      const Point& q = points[(i + 1) % n];
      for (std::size_t k = shape.band_of(std::fmin(p.y, q.y)); k <= shape.band_of(std::fmax(p.y, q.y)); ++k)
        bands[k].push_back({p, q});
    }
    return bands;
  };
  auto jagged = [](std::size_t n, std::uint32_t seed) {
    Ring r;
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double radius = 5 + static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 20;
      const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
      r.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return r;
  };
  std::vector<Ring> rings{{}, {{2, 3}}, {{0, 0}, {4, 7}}, {{0, 1}, {4, 1}, {9, 1}, {2, 1}}};
  for (std::size_t n : {3u, 10u, 63u, 127u, 128u, 300u}) rings.push_back(jagged(n, static_cast<std::uint32_t>(n)));
  rings.push_back(comb_ring());
  Ring with_nan = jagged(20, 7);
  with_nan[5].y = std::numeric_limits<double>::quiet_NaN();
  rings.push_back(with_nan);
  for (std::size_t r = 0; r < rings.size(); ++r) {
    Ring swapped;
    for (const Point& p : rings[r]) swapped.push_back({p.y, p.x});
    for (const bool transposed : {false, true}) {
      const EdgeBands flat = transposed ? EdgeBands::build_transposed(rings[r]) : EdgeBands::build(rings[r]);
      const std::vector<std::vector<Edge>> want = reference(transposed ? swapped : rings[r]);
      ASSERT_EQ(flat.count(), want.size()) << r;
      ASSERT_EQ(flat.starts.size(), want.size() + 1) << r;
      ASSERT_EQ(flat.starts.back(), flat.edges.size()) << r;
      for (std::size_t k = 0; k < want.size(); ++k) {
        const std::span<const Edge> band = flat.band(k);
        ASSERT_EQ(band.size(), want[k].size()) << r << " band " << k << (transposed ? " transposed" : "");
        for (std::size_t j = 0; j < band.size(); ++j) {
          // Bit by bit, so that a NaN corner compares too.
          EXPECT_EQ(std::memcmp(&band[j], &want[k][j], sizeof(Edge)), 0) << r << " band " << k << " edge " << j;
        }
        // The band's extent along x over its edges' finite ends.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const Edge& e : want[k])
          for (const double x : {e.from.x, e.to.x})
            if (!std::isnan(x)) lo = std::min(lo, x), hi = std::max(hi, x);
        ASSERT_EQ(flat.band_min_x.size(), want.size()) << r;
        EXPECT_EQ(flat.band_min_x[k], lo) << r << " band " << k;
        EXPECT_EQ(flat.band_max_x[k], hi) << r << " band " << k;
      }
    }
  }
}

TEST(RingBounds, SkipsNaNAndIsInvertedWhenEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ring_bounds({}), (Bounds{inf, inf, -inf, -inf}));
  EXPECT_EQ(ring_bounds({{nan, 2}, {1, nan}, {3, 4}}), (Bounds{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kolvo::nest
