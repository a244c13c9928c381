// Slabs of pocketed parts, projections with and without a window, and band cuts.
#include "assembly/oblique_slabs/slabs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assembly/tests/slab_fixtures.h"
#include "geometry/polygon.h"

namespace kolvo::assembly {
namespace slabs_test {

using namespace testing;

std::vector<PlacedPart> slabs_of(const PlacedPart& p) {
  auto slabs = slabs_of_placed_part(p);
  EXPECT_TRUE(slabs.has_value());
  return slabs ? *slabs : std::vector<PlacedPart>{};
}

double area(const geometry::PolygonSet& set) { return geometry::polygons_area(set.polygons()); }

TEST(Slabs, APieceWithoutPocketsIsItsOwnSlab) {
  const PlacedPart p = place(with_hole(panel_piece(100, 50, 6), rect(10, 10, 20, 20)), at(1, 2, 3));
  const std::vector<PlacedPart> slabs = slabs_of(p);
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_EQ(slabs[0].name, p.name);
  EXPECT_EQ(slabs[0].part, p.part);  // shared, not copied
  EXPECT_EQ(slabs[0].frame, p.frame);
}

TEST(Slabs, PocketsBecomeHolesAndLeaveFloorsAsThinnerSlabs) {
  struct Case {
    const char* what;
    geometry::Polygon pocket;
    double depth;
    bool from_front;
    std::size_t floors;
    double floor_area;  // of every floor slab's face together
  };
  // A piece 100 × 50 × 3 with a 10 × 10 through hole at (45, 20)..(55, 30).
  const Case cases[] = {
      {"inside", rect(10, 10, 30, 40), 1.0, true, 1, 600},
      {"as deep as the piece", rect(10, 10, 30, 40), 3.0 - 1e-7, true, 0, 0},
      {"partly outside", rect(-20, 10, 30, 40), 1.0, false, 1, 900},
      // Around the through hole: the floor slab carries the hole too.
      {"around the hole", rect(40, 0, 60, 50), 1.0, true, 1, 1000 - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartGeometry piece = with_hole(panel_piece(100, 50, 3), rect(45, 20, 55, 30));
    piece = with_pocket(std::move(piece), c.pocket, c.depth, c.from_front);
    const std::vector<PlacedPart> slabs = slabs_of(place(piece, at(0, 0, 0)));
    ASSERT_EQ(slabs.size(), 1 + c.floors);
    // The first slab: full thickness, no pockets, the pocket added as a hole.
    const PartGeometry& first = *slabs[0].part;
    EXPECT_TRUE(first.pockets.empty());
    ASSERT_EQ(first.holes.size(), 2u);
    EXPECT_EQ(first.holes[1], c.pocket);
    EXPECT_EQ(first.holes_groups[1], "pocket");
    EXPECT_EQ(first.thickness, 3.0);
    double floors = 0;
    for (std::size_t i = 1; i < slabs.size(); ++i) {
      EXPECT_NEAR(slabs[i].part->thickness, 3.0 - c.depth, 1e-12);
      EXPECT_EQ(slabs[i].part->press, 0.0);
      auto face = project_slab_region(slabs[i], {1, 0, 0}, {0, 1, 0}, std::nullopt);
      ASSERT_TRUE(face.has_value());
      floors += area(*face);
    }
    EXPECT_NEAR(floors, c.floor_area, 1e-9);
  }
}

TEST(Slabs, AFloorSplitInTwoGivesTwoSlabsEachWithEveryHole) {
  // A piece with a notch from the top that reaches below the pocket: the pocket
  // across the notch leaves two separate floor areas.
  auto outline = geometry::Polygon::create({{0, 0}, {100, 0}, {100, 50}, {60, 50}, {60, 5}, {40, 5}, {40, 50}, {0, 50}});
  ASSERT_TRUE(outline.has_value());
  PartGeometry piece("notched", *outline, 6);
  piece = with_hole(std::move(piece), rect(80, 20, 90, 30));
  piece = with_pocket(std::move(piece), rect(20, 10, 80, 40), 2.0, true);
  const std::vector<PlacedPart> slabs = slabs_of(place(piece, at(0, 0, 0)));
  ASSERT_EQ(slabs.size(), 3u);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(slabs[i].part->outline.signed_area() > 0, true);
    EXPECT_NEAR(std::fabs(slabs[i].part->outline.signed_area()), 20.0 * 30.0, 1e-9);
    ASSERT_EQ(slabs[i].part->holes.size(), 1u);  // the through hole, on both floors
    EXPECT_EQ(slabs[i].part->holes_groups[0], "floor");
  }
}

TEST(Slabs, TheFaceFlagMovesTheFloorAlongW) {
  for (bool from_front : {true, false}) {
    Frame3 frame = at(10, 20, 30);
    frame.w = {0, 0, -1};  // a piece lying face down
    frame.v = {0, -1, 0};
    const PlacedPart p =
        place(with_pocket(panel_piece(100, 50, 3), rect(10, 10, 30, 40), 1.0, from_front), frame);
    const std::vector<PlacedPart> slabs = slabs_of(p);
    ASSERT_EQ(slabs.size(), 2u);
    EXPECT_EQ(slabs[1].part->thickness, 2.0);
    const Vec3 expected{10, 20, from_front ? 29.0 : 30.0};
    EXPECT_EQ(slabs[1].frame.origin, expected);
    EXPECT_EQ(slabs[1].frame.u, frame.u);
    EXPECT_EQ(slabs[1].frame.w, frame.w);
  }
}

TEST(Slabs, ProjectionMapsThroughTheFrameAndSkipsCutOutsOutsideTheWindow) {
  // A wall: its outline's x along world y, its y along world z.
  Frame3 f = at(5, 0, 0);
  f.u = {0, 1, 0};
  f.v = {0, 0, 1};
  f.w = {1, 0, 0};
  const PlacedPart wall = place(with_hole(panel_piece(100, 50, 6), rect(70, 10, 90, 20)), f);
  auto whole = project_slab_region(wall, {0, 1, 0}, {0, 0, 1}, std::nullopt);
  ASSERT_TRUE(whole.has_value());
  EXPECT_NEAR(area(*whole), 5000 - 200, 1e-9);
  EXPECT_EQ(whole->bounds(), (geometry::Rect{0, 0, 100, 50}));
  // The window misses the hole: the hole stays uncut although it lies inside.
  auto windowed = project_slab_region(wall, {0, 1, 0}, {0, 0, 1}, geometry::Rect{0, 0, 50, 50});
  ASSERT_TRUE(windowed.has_value());
  EXPECT_NEAR(area(*windowed), 5000, 1e-9);
  // A mirroring pair of axes still gives the face's area.
  auto mirrored = project_slab_region(wall, {0, 0, 1}, {0, 1, 0}, std::nullopt);
  ASSERT_TRUE(mirrored.has_value());
  EXPECT_NEAR(area(*mirrored), 5000 - 200, 1e-9);
}

TEST(Slabs, BandStripAndBandCuts) {
  const geometry::Polygon strip = band_strip(2, 5);
  const std::vector<geometry::Point> corners{{2, -1e7}, {5, -1e7}, {5, 1e7}, {2, 1e7}};
  EXPECT_EQ(strip.vertices(), corners);
  EXPECT_FALSE(strip.has_arcs());

  const PlacedPart p = place(panel_piece(100, 50, 6), at(0, 0, 0));
  // A band thinner than twice the tolerance plus 1e-6: none.
  auto thin = slab_region_in_band(p, {1, 0, 0}, {0, 1, 0}, 10, 12, 1.0);
  ASSERT_TRUE(thin.has_value());
  EXPECT_FALSE(thin->has_value());
  auto cut = slab_region_in_band(p, {1, 0, 0}, {0, 1, 0}, 10, 20, 1.0);
  ASSERT_TRUE(cut.has_value() && cut->has_value());
  EXPECT_NEAR(area(**cut), 8 * 50, 1e-9);
  auto outside = slab_region_in_band(p, {1, 0, 0}, {0, 1, 0}, 200, 300, 0.0);
  ASSERT_TRUE(outside.has_value());
  EXPECT_FALSE(outside->has_value());
}

TEST(Slabs, BandCutsReachPartsBeyondTheStripsFixedLength) {
  // A part 2e7 mm along the band's y: band_strip's ±1e7 alone would cut it off.
  const PlacedPart far = place(panel_piece(100, 50, 6), at(0, 2e7, 0));
  auto cut = slab_region_in_band(far, {1, 0, 0}, {0, 1, 0}, 10, 20, 0.0);
  ASSERT_TRUE(cut.has_value() && cut->has_value());
  EXPECT_NEAR(area(**cut), 10 * 50, 1e-6);
}

}  // namespace
}  // namespace kolvo::assembly
