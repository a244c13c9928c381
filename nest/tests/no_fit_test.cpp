#include "nest/search/no_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "nest/search/depth_field.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_tests.h"
#include "tests/support/boost_reference.h"

namespace kolvo::nest {
namespace no_fit_test {

struct Outline {
  const char* what;
  Ring ring;
};

// Small concave outlines: an L, a comb of two teeth, a C whose mouth is
// narrower than its cavity, an arrow of ten corners, and a clockwise
// triangle.
const Outline kOutlines[] = {
    {"L", {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 20}, {0, 20}}},
    {"comb", {{0, 0}, {24, 0}, {24, 18}, {18, 18}, {18, 6}, {6, 6}, {6, 18}, {0, 18}}},
    {"C", {{0, 0}, {20, 0}, {20, 6}, {17, 6}, {17, 3}, {3, 3}, {3, 17}, {17, 17}, {17, 14}, {20, 14}, {20, 20}, {0, 20}}},
    {"arrow", {{0, 4}, {12, 4}, {12, 0}, {22, 9}, {12, 18}, {12, 14}, {5, 14}, {8, 9}, {3, 9}, {0, 12}}},
    {"clockwise triangle", {{0, 0}, {5, 12}, {13, -2}}},
};

Ring moved(const Ring& ring, double dx, double dy) {
  Ring out;
  for (const Point& p : ring) out.push_back({p.x + dx, p.y + dy});
  return out;
}

// The ring turned half round about the middle of its bounds.
Ring half_turned(const Ring& ring) {
  const Bounds b = ring_bounds(ring);
  Ring out;
  for (const Point& p : ring) out.push_back({b.min_x + b.max_x - p.x, b.min_y + b.max_y - p.y});
  return out;
}

Ring counter_clockwise(Ring ring) {
  if (reference::signed_area(ring) < 0) std::reverse(ring.begin(), ring.end());
  return ring;
}

bool inside(double x, double y, const std::vector<Ring>& rings) {
  bool in = false;
  for (const Ring& r : rings) in ^= point_in_bands(x, y, EdgeBands::build(r));
  return in;
}

double to_edge(double x, double y, const std::vector<Ring>& rings) {
  double d = std::numeric_limits<double>::infinity();
  for (const Ring& r : rings) d = std::fmin(d, distance_to_ring(x, y, r));
  return d;
}

// For offsets drawn over and around the no-fit polygon of every pair of the
// outlines (each also against itself and its own half turn), an offset lies
// inside it exactly when Boost.Geometry finds the two rings sharing area
// there, the depth field over it proves only what is true, and its bands
// tell an overlap as the exact placement test does wherever they tell one
// (at every offset but those on its edges, where they leave it to the test).
TEST(NoFitPolygon, HoldsTheOffsetsWhereBoostFindsTheRingsOverlapping) {
  std::mt19937_64 draws(7);
  int pairs = 0;
  for (const Outline& a : kOutlines)
    for (const Outline& b : kOutlines)
      for (bool turned : {false, true}) {
        const Ring fixed = counter_clockwise(a.ring);
        const Ring moving = counter_clockwise(turned ? half_turned(b.ring) : b.ring);
        const std::string what = std::string(a.what) + " / " + b.what + (turned ? " turned" : "");
        const std::optional<std::vector<Ring>> nfp = no_fit_polygon(a.ring, turned ? half_turned(b.ring) : b.ring);
        ASSERT_TRUE(nfp) << what;
        ++pairs;
        const DepthField field = DepthField::build(*nfp, 24, 96);
        const NoFitBands bands(*nfp);
        const EdgeBands moving_bands = EdgeBands::build(moving);
        PlacedShape placed_fixed;
        placed_fixed.footprint = fixed;
        placed_fixed.outline = fixed;
        const Obstacle fixed_obstacle = Obstacle::from_placed(placed_fixed);
        Ring corners;
        for (const Ring& r : *nfp) corners.insert(corners.end(), r.begin(), r.end());
        const Bounds nb = ring_bounds(corners);
        int in = 0, out = 0;
        for (int k = 0; k < 300; ++k) {
          const double x = std::uniform_real_distribution<double>(nb.min_x - 3, nb.max_x + 3)(draws);
          const double y = std::uniform_real_distribution<double>(nb.min_y - 3, nb.max_y + 3)(draws);
          // The sides of the polygon are the touching offsets; near them
          // the areas are rounding.
          if (to_edge(x, y, *nfp) < 1e-6) continue;
          const double shared =
              reference::boolean_area(fixed, moved(moving, x, y), geometry::ClipOp::Intersection);
          const bool overlap = shared > 1e-9;
          EXPECT_EQ(inside(x, y, *nfp), overlap) << what << " at " << x << ", " << y << ": " << shared;
          (overlap ? in : out) += 1;
          const NoFitBands::Verdict verdict = bands.at(x, y);
          EXPECT_NE(verdict, NoFitBands::Verdict::Near) << what << " at " << x << ", " << y;
          if (verdict != NoFitBands::Verdict::Near) {
            EXPECT_EQ(verdict == NoFitBands::Verdict::Inside, overlap) << what << " at " << x << ", " << y;
            EXPECT_EQ(verdict == NoFitBands::Verdict::Inside, overlaps(moving, moving_bands, x, y, fixed_obstacle))
                << what << " at " << x << ", " << y;
          }
          const double r = field.at(x, y);
          if (r > field.error) {
            EXPECT_TRUE(overlap) << what << " at " << x << ", " << y;
          } else if (r < -field.error) {
            EXPECT_FALSE(overlap) << what << " at " << x << ", " << y;
          }
        }
        EXPECT_GT(in, 20) << what;
        EXPECT_GT(out, 20) << what;
        // The polygon's corners and the middles of its edges are touching
        // offsets: the bands leave every one to the exact test.
        for (const Ring& r : *nfp)
          for (std::size_t i = 0; i < r.size(); ++i) {
            const Point& p = r[i];
            const Point& q = r[(i + 1) % r.size()];
            EXPECT_EQ(bands.at(p.x, p.y), NoFitBands::Verdict::Near) << what << " at corner " << i;
            EXPECT_EQ(bands.at((p.x + q.x) / 2, (p.y + q.y) / 2), NoFitBands::Verdict::Near)
                << what << " on edge " << i;
          }
      }
  EXPECT_EQ(pairs, 50);
}

// A square that fits the C's cavity but not its mouth can stand inside it
// clear of it but cannot get there: the no-fit polygon has a hole, and the
// depth field over it reads the hole as outside.
TEST(NoFitPolygon, PocketBehindANarrowMouthIsAHole) {
  const Ring c = kOutlines[2].ring;
  const Ring square{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const std::optional<std::vector<Ring>> nfp = no_fit_polygon(c, square);
  ASSERT_TRUE(nfp);
  ASSERT_EQ(nfp->size(), 2u);
  EXPECT_LT(reference::signed_area((*nfp)[0]) * reference::signed_area((*nfp)[1]), 0) << "one outer ring, one hole";
  const DepthField field = DepthField::build(*nfp, 32, 128);
  // The square's corner at (6, 6) puts it in the middle of the cavity
  // (3..17), 3 clear of every side.
  EXPECT_LT(field.at(6, 6), -field.error);
  EXPECT_FALSE(inside(6, 6, *nfp));
  EXPECT_GT(field.at(12, 0), field.error);
}

// Two copies of one outline, one of them turned half round, lying nearly on
// top of each other must move far to come apart: the no-fit depth there is
// a good part of the outline's size, where the sum of their corners' depths
// in each other is small (the blind spot the compaction's measure had).
TEST(NoFitPolygon, NearlyCoincidentOppositeTurnsReadDeep) {
  for (const Outline& a : kOutlines) {
    const Ring turned = half_turned(a.ring);
    const std::optional<std::vector<Ring>> nfp = no_fit_polygon(a.ring, turned);
    ASSERT_TRUE(nfp) << a.what;
    const DepthField field = DepthField::build(*nfp, 32, 192);
    const Bounds b = ring_bounds(a.ring);
    const double size = std::fmin(b.max_x - b.min_x, b.max_y - b.min_y);
    for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {0.02 * size, -0.01 * size}}) {
      // The exact depth: the distance to the polygon's nearest side.
      ASSERT_TRUE(inside(dx, dy, *nfp)) << a.what;
      const double depth = to_edge(dx, dy, *nfp);
      EXPECT_GT(depth, 0.15 * size) << a.what;
      EXPECT_NEAR(field.at(dx, dy), depth, field.error) << a.what;
    }
  }
}

// Convex pieces cover the ring exactly; a ring without area has none.
TEST(NoFitPolygon, ConvexPiecesCoverTheRing) {
  for (const Outline& a : kOutlines) {
    const std::optional<std::vector<Ring>> pieces = convex_pieces(a.ring);
    ASSERT_TRUE(pieces) << a.what;
    double total = 0;
    for (const Ring& p : *pieces) {
      EXPECT_GT(reference::signed_area(p), 0) << a.what;
      EXPECT_NEAR(reference::area(reference::convex_hull(p)), reference::signed_area(p), 1e-9) << a.what;
      total += reference::signed_area(p);
    }
    EXPECT_NEAR(total, std::fabs(reference::signed_area(a.ring)), 1e-9) << a.what;
    if (a.ring.size() > 3) {
      EXPECT_LT(pieces->size(), a.ring.size() - 2) << a.what << ": triangles merged";
    }
  }
  EXPECT_FALSE(convex_pieces({{0, 0}, {10, 0}, {20, 0}}));
  EXPECT_FALSE(convex_pieces({{0, 0}, {10, 0}}));
  EXPECT_FALSE(no_fit_polygon({{0, 0}, {10, 0}}, kOutlines[0].ring));
}

}  // namespace no_fit_test
}  // namespace kolvo::nest
