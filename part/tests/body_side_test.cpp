/*
 * Pins down which side of a line a part's material lies on, how that answer is cached, and how far
 * a notch reaches back from the line. compute_body_side works from a piece and a line alone and
 * gives a unit normal or an error, while body_side takes the same pair through a BodySideCache
 * that gains an entry only on success. notch_depth needs a cache too. The tables use a 100 x 50
 * plate, with or without holes or a notch, so the expected values can be worked out by hand.
 */
#include "part/body_side.h"

#include <gtest/gtest.h>

#include <memory>

namespace kolvo::part {
namespace body_side_test {

using geometry::Point;
using geometry::Polygon;

Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }

// Only the hole polygons are set here; their groups and tokens stay as the constructor left them,
// so these plates suit checks that read hole geometry, not ones that need the parallel lists
// filled.
PartGeometry plate(std::vector<Polygon> holes = {}) {
  PartGeometry piece("plate", Polygon::rect(0, 0, 100, 50).value(), 6);
  piece.holes = std::move(holes);
  return piece;
}

// The plate with a 20 wide, 12 deep notch cut down from the middle of its top edge.
PartGeometry notched() {
  // Runs counter-clockwise, so the top edge is walked from right to left: down at x = 60 to y =
  // 38, across to x = 40 and back up to y = 50.
  return PartGeometry("notched", ring({{0, 0}, {100, 0}, {100, 50}, {60, 50}, {60, 38}, {40, 38}, {40, 50}, {0, 50}}),
                      6);
}

TEST(BodySide, PointsIntoTheMaterial) {
  struct Case {
    const char* what;
    PartGeometry piece;
    Line2 line;
    Point want;
  };
  // The side with more material wins. A line at y = 30 has 100 x 20 = 2000 above and 100 x 30 =
  // 3000 below, hence (0, -1). At y = 25 both sides hold 2500, so the line's own direction decides
  // and reversing it flips the answer. A line clear of the plate also falls back to its left
  // normal instead of failing.
  const Case cases[] = {
      {"bottom edge", plate(), {{{0, 0}, {100, 0}}}, {0, 1}},
      {"bottom edge reversed", plate(), {{{100, 0}, {0, 0}}}, {0, 1}},
      {"right edge", plate(), {{{100, 0}, {100, 50}}}, {-1, 0}},
      {"through the middle: even, the left normal", plate(), {{{0, 25}, {100, 25}}}, {0, 1}},
      {"through the middle reversed", plate(), {{{100, 25}, {0, 25}}}, {0, -1}},
      {"longer than the part", plate(), {{{-500, 0}, {700, 0}}}, {0, 1}},
      {"more below the line", plate(), {{{0, 30}, {100, 30}}}, {0, -1}},
      // 3000 above, 2000 below, but a 1500 hole above: the material lies below.
      {"a hole tips the balance", plate({Polygon::rect(10, 25, 75, 20).value()}), {{{0, 20}, {100, 20}}}, {0, -1}},
      {"a small hole does not", plate({Polygon::rect(10, 25, 10, 10).value()}), {{{0, 20}, {100, 20}}}, {0, 1}},
      // The same 1500 hole with a clockwise one inside it: overlapping holes
      // take their material once, whichever way each runs (counted against
      // each other, the inner one would give back 1136 and tip it upwards).
      {"a hole inside a hole of the other turn", plate({Polygon::rect(10, 25, 75, 20).value(),
                                                        Polygon::rect(12, 27, 71, 16).value().reversed()}),
       {{{0, 20}, {100, 20}}}, {0, -1}},
      {"no material beside the line", plate(), {{{200, 0}, {300, 0}}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto side = compute_body_side(c.piece, c.line);
    ASSERT_TRUE(side) << side.error().message;
    EXPECT_NEAR(side->x, c.want.x, 1e-12);
    EXPECT_NEAR(side->y, c.want.y, 1e-12);
  }
}

TEST(BodySide, FailsWhenTheHolesLeaveNothing) {
  // The hole equals the outline, 5000 less 5000, so nothing is left on either side. Unlike a line
  // that merely misses the plate, this is an error, and its message starts with the piece's name.
  auto side = compute_body_side(plate({Polygon::rect(0, 0, 100, 50).value()}), {{{0, 0}, {100, 0}}});
  ASSERT_FALSE(side);
  EXPECT_EQ(side.error().message, "plate has no material beside its line");
  // A zero-length line has no direction.
  EXPECT_FALSE(compute_body_side(plate(), {{{5, 5}, {5, 5}}}));
}

TEST(BodySide, CacheIsKeyedByThePieceNotItsContents) {
  BodySideCache cache;
  auto piece = std::make_shared<const PartGeometry>(plate());
  const std::shared_ptr<const PartGeometry> second_copy = piece;
  auto twin = std::make_shared<const PartGeometry>(plate());
  const Line2 line{{{0, 0}, {100, 0}}};
  ASSERT_TRUE(body_side(cache, piece, line));
  ASSERT_TRUE(body_side(cache, second_copy, line));
  EXPECT_EQ(cache.size(), 1u);
  // The twin has equal contents but is a separate object, so it gets its own entry, whereas
  // second_copy shared the first one.
  ASSERT_TRUE(body_side(cache, twin, line));
  EXPECT_EQ(cache.size(), 2u);
  // -0.0 is another line bit for bit.
  ASSERT_TRUE(body_side(cache, piece, {{{-0.0, 0}, {100, 0}}}));
  EXPECT_EQ(cache.size(), 3u);

  // The entry keeps the piece alive, and a failure stores nothing.
  const PartGeometry* identity = piece.get();
  piece.reset();
  // second_copy still owns the piece after the reset, so it can be dereferenced to rebuild the
  // key.
  const BodySideCache::Entry* entry = cache.find(BodySideCache::key(*second_copy, line));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->piece.get(), identity);
  auto hollow = std::make_shared<const PartGeometry>(plate({Polygon::rect(0, 0, 100, 50).value()}));
  EXPECT_FALSE(body_side(cache, hollow, line));
  EXPECT_EQ(cache.size(), 3u);
}

TEST(NotchDepth, DistanceToTheMaterialAcrossTheLine) {
  struct Case {
    const char* what;
    PartGeometry piece;
    Line2 line;
    double want;
  };
  const Case cases[] = {
      {"across the notch's mouth", notched(), {{{40, 50}, {60, 50}}}, 12},
      {"the mouth reversed", notched(), {{{60, 50}, {40, 50}}}, 12},
      {"along a straight edge", plate(), {{{0, 0}, {100, 0}}}, 0},
      {"nothing in the probe", plate(), {{{200, 0}, {300, 0}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodySideCache cache;
    // Each case starts with an empty cache, so no depth can rest on a side stored by an earlier
    // case. The mouth lies at y = 50 and the notch floor at y = 38, which gives 12; a line with no
    // material near it gives 0, not an error.
    auto depth = notch_depth(cache, std::make_shared<const PartGeometry>(c.piece), c.line);
    ASSERT_TRUE(depth) << depth.error().message;
    EXPECT_NEAR(*depth, c.want, 1e-9);
  }
}

TEST(BodySide, RectPolygonCornerOrder) {
  // The last two arguments are the far corner, not a size: (1, 2, 3, 5) ends at (3, 5), where
  // Polygon::rect would read 3 and 5 as width and height.
  auto r = rect_polygon(1, 2, 3, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->vertices(), (std::vector<Point>{{1, 2}, {3, 2}, {3, 5}, {1, 5}}));
  EXPECT_FALSE(r->has_arcs());
}

}  // namespace
}  // namespace kolvo::part
