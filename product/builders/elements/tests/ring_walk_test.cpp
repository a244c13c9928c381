// Ring plates and capture openings: the rounded ring polygon, the tabbed
// outline with its fillets and ribs, the capture opening's slots and nubs,
// the bumps of height 0 and the sweep over ring sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "product/builders/elements/cap.h"
#include "product/builders/elements/plate_outline.h"
#include "product/builders/elements/ring_walk.h"
#include "product/builders/elements/tests/element_test_support.h"
#include "product/builders/elements/tests/plate_test_support.h"

namespace kolvo::product {
namespace ring_walk_test {

using geometry::Point;
using geometry::Polygon;

constexpr double kPiValue = std::numbers::pi;

using test::has_vertex;
using test::slot_width;

TEST(RingPolygon, SquaresAndTriangles) {
  const struct {
    std::uint32_t sides;
    double round;
    bool mirror;
    std::vector<Point> corners;
  } cases[] = {
      {4, 0, false, {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}},
      {4, 0, true, {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}},
      {3, 0, false, {{-50 * std::sqrt(3.0), -50}, {50 * std::sqrt(3.0), -50}, {0, 100}}},
      {3, 0, true, {{-50 * std::sqrt(3.0), 50}, {50 * std::sqrt(3.0), 50}, {0, -100}}},
  };
  for (const auto& c : cases) {
    const std::string where = std::to_string(c.sides) + (c.mirror ? " mirrored" : "");
    auto ring = ring_polygon(c.sides, 50, c.round, c.mirror);
    ASSERT_TRUE(ring) << ring.error().message;
    ASSERT_EQ(ring->size(), c.corners.size()) << where;
    for (Point p : c.corners) EXPECT_TRUE(has_vertex(*ring, p, 1e-9)) << where << " " << p.x << ", " << p.y;
    test::expect_sound_ring(*ring, where);
  }
  // Unmirrored, the walk starts at the lower left and runs along the bottom.
  auto square = ring_polygon(4, 50, 0, false);
  EXPECT_NEAR(square->vertices()[0].x, -50, 1e-9);
  EXPECT_NEAR(square->vertices()[1].x, 50, 1e-9);
  EXPECT_NEAR(square->vertices()[1].y, -50, 1e-9);
  EXPECT_EQ(ring_polygon(2, 50, 0, false).error().message, "a polygon needs at least 3 sides, got 2");
}

TEST(RingPolygon, MirrorKeepsArcsAndWinding) {
  auto plain = ring_polygon(5, 40, 6, false);
  auto mirrored = ring_polygon(5, 40, 6, true);
  ASSERT_TRUE(plain && mirrored);
  EXPECT_NEAR(mirrored->signed_area(), plain->signed_area(), 1e-9);
  EXPECT_EQ(test::arc_count(*mirrored), 5u);
  test::expect_sound_ring(*mirrored, "mirrored pentagon");
  for (Point p : plain->vertices()) EXPECT_TRUE(has_vertex(*mirrored, {p.x, -p.y}));
  // The flat side is now on top.
  EXPECT_NEAR(mirrored->bounds().max_y, 40, 1e-9);
}

// A scope over a square (or n-sided) ring of walls 100 from the centre.
struct RingScope {
  explicit RingScope(std::uint32_t sides = 4) : definition(test::definition_of(test::ring_product(sides, 100))) {}
  definition::Definition definition;
  definition::EvalScope scope = test::scope_with(definition);
};

TabRingSpec square_tabs() {
  TabRingSpec spec;
  spec.flats = 50;
  spec.round = 5;
  spec.tab_width = 10;
  spec.tab_length = 4;
  spec.root_run = 2;
  spec.corner_radius = 2;
  return spec;
}

TEST(TabbedPlateOutline, TabsWithQuarterFillets) {
  RingScope ring;
  auto outline = tabbed_plate_outline(square_tabs(), ring.scope);
  ASSERT_TRUE(outline) << outline.error().message;
  test::expect_sound_ring(*outline, "tabbed square");
  // Per side: fillet start, fillet end, two tab corners, fillet start, fillet
  // end, the side's end; the corner arc brings the next side's start.
  EXPECT_EQ(outline->size(), 4u * 8u);
  EXPECT_EQ(test::arc_count(*outline), 4u * 3u);
  const double end = 45 * std::tan(kPiValue / 4);
  EXPECT_NEAR(outline->vertices()[0].x, -end, 1e-9);
  EXPECT_NEAR(outline->vertices()[0].y, -50, 1e-9);
  // The bottom tab: fillet from (−7, −50) about (−7, −52) to (−5, −52), the
  // tab's end at y = −54.
  for (Point p : std::vector<Point>{{-7, -50}, {-5, -52}, {-5, -54}, {5, -54}, {5, -52}, {7, -50}}) {
    EXPECT_TRUE(has_vertex(*outline, p)) << p.x << ", " << p.y;
  }
  EXPECT_NEAR(outline->bounds().min_y, -54, 1e-9);
  EXPECT_NEAR(outline->edge_arcs()[1].centre.x, -7, 1e-9);
  EXPECT_NEAR(outline->edge_arcs()[1].centre.y, -52, 1e-9);
  EXPECT_TRUE(outline->edge_arcs()[1].clockwise);
  test::expect_turn_symmetric(*outline, 4, "tabbed square");
}

TEST(TabbedPlateOutline, ShortTabsEndAtTheirFillets) {
  RingScope ring;
  TabRingSpec spec = square_tabs();
  spec.tab_length = 1;
  spec.root_run = std::sqrt(3.0);  // √(cr² − (cr − tab_length)²)
  auto outline = tabbed_plate_outline(spec, ring.scope);
  ASSERT_TRUE(outline) << outline.error().message;
  test::expect_sound_ring(*outline, "short tabs");
  EXPECT_EQ(outline->size(), 4u * 6u);  // no straight sides on the tabs
  EXPECT_NEAR(outline->bounds().min_y, -51, 1e-9);
  EXPECT_TRUE(has_vertex(*outline, {-5, -51}));
  EXPECT_TRUE(has_vertex(*outline, {5, -51}));
}

TEST(TabbedPlateOutline, RoundZeroFailsAtTheFirstCorner) {
  RingScope ring;
  TabRingSpec spec = square_tabs();
  spec.round = 0;
  auto outline = tabbed_plate_outline(spec, ring.scope);
  ASSERT_FALSE(outline);
  EXPECT_EQ(outline.error().message.rfind("zero-length edge at (", 0), 0u) << outline.error().message;
  EXPECT_NE(outline.error().message.find("the previous vertex is the same point"), std::string::npos);
  definition::Definition bare;
  definition::EvalScope no_walls = test::scope_with(bare);
  EXPECT_EQ(tabbed_plate_outline(square_tabs(), no_walls).error().message, "the product has no walls");
}

TEST(TabbedPlateOutline, RibsNeedTheirRoomAndAHeight) {
  RingScope ring;
  TabRingSpec spec = square_tabs();
  spec.ribs = true;
  spec.rib_height = 1.5;
  const double room = (spec.flats - spec.round) * std::tan(kPiValue / 4) - (spec.tab_width / 2 + spec.root_run);
  spec.rib_width = room - 1;
  ASSERT_GE(room, spec.rib_width + 1);  // exactly at the threshold
  const struct {
    double width;
    double height;
    std::size_t arcs;
  } cases[] = {
      {spec.rib_width, 1.5, 4 * 5},          // a rib on each side of every tab
      {spec.rib_width + 0.001, 1.5, 4 * 3},  // 0.001 too wide: none
      {6, 1.5, 4 * 5},
      {6, 0, 4 * 3},  // no height: the side stays straight, nothing divides by 0
  };
  for (const auto& c : cases) {
    spec.rib_width = c.width;
    spec.rib_height = c.height;
    auto outline = tabbed_plate_outline(spec, ring.scope);
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_EQ(test::arc_count(*outline), c.arcs) << c.width << " x " << c.height;
    test::expect_sound_ring(*outline, "ribs " + std::to_string(c.width));
  }
  // A rib of chord 6 and height 1.5 on the bottom side, centred at the middle
  // of (7, 45): its arc's radius is (9 + 2.25) / 3 = 3.75 and it reaches 1.5 out.
  spec.rib_width = 6;
  spec.rib_height = 1.5;
  auto ribbed = tabbed_plate_outline(spec, ring.scope);
  ASSERT_TRUE(ribbed);
  EXPECT_TRUE(has_vertex(*ribbed, {-26 - 3, -50}));
  EXPECT_TRUE(has_vertex(*ribbed, {-26 + 3, -50}));
  const geometry::EdgeArc& rib = ribbed->edge_arcs()[1];
  ASSERT_TRUE(rib.is_arc());
  EXPECT_NEAR(rib.centre.x, -26, 1e-9);
  EXPECT_NEAR(rib.centre.y, -50 + (3.75 - 1.5), 1e-9);
  EXPECT_FALSE(rib.clockwise);
}

CaptureLugSpec lugs(double flats = 50) {
  CaptureLugSpec spec;
  spec.nub_width = 3;
  spec.nub_height = 1;
  spec.flats = flats;
  spec.corner_radius = 1.5;
  spec.fit = 0.2;
  spec.reach = 6 + flats + 0.1;
  return spec;
}

TEST(CaptureOpening, SidesTakeTheirHeadsAcrossTheRing) {
  RingScope ring;
  const std::vector<double> heads = {10, 20, 30, 40};
  auto opening = capture_opening(ring.scope, 50, 5, heads, lugs());
  ASSERT_TRUE(opening) << opening.error().message;
  test::expect_sound_ring(*opening, "capture");
  // Bottom, right, top, left take the heads of wall sides 2, 1, 0, 3.
  const double expected[] = {30, 20, 10, 40};
  for (std::uint32_t side = 0; side < 4; ++side) {
    EXPECT_NEAR(slot_width(*opening, 4, side, 50), 2 * 1.5 + expected[side] + 0.2, 1e-9) << side;
  }
  auto narrow = capture_opening(ring.scope, 50, 5, std::vector<double>(4, 10), lugs());
  ASSERT_TRUE(narrow);
  EXPECT_NEAR(slot_width(*narrow, 4, 0, 50), 13.2, 1e-9);
  test::expect_turn_symmetric(*narrow, 4, "equal heads");
}

TEST(CaptureOpening, NubChordsAndDepth) {
  RingScope ring;
  // The slot's far end lies H = 6.1 beyond the side: y = −56.1 on the bottom.
  auto narrow = capture_opening(ring.scope, 50, 5, std::vector<double>(4, 10), lugs());
  ASSERT_TRUE(narrow);
  // V / 4 = 2.5 is below nub_width 3: nubs of chord 2.5 about x = ±2.5.
  for (double x : {-3.75, -1.25, 1.25, 3.75}) EXPECT_TRUE(has_vertex(*narrow, {x, -56.1})) << x;
  auto wide = capture_opening(ring.scope, 50, 5, std::vector<double>(4, 40), lugs());
  ASSERT_TRUE(wide);
  // V / 4 = 10: nubs of chord 3 about x = ±10.
  for (double x : {-11.5, -8.5, 8.5, 11.5}) EXPECT_TRUE(has_vertex(*wide, {x, -56.1})) << x;
  // The nubs stand 1 into the slot: their arcs reach up to y = −55.1.
  const double nub_radius = (2.25 + 1) / 2;
  const auto& arcs = wide->edge_arcs();
  std::size_t nubs = 0;
  for (const auto& arc : arcs) {
    if (arc.is_arc() && arc.clockwise) {
      ++nubs;
      if (std::fabs(arc.centre.x - 10) < 1e-9 && arc.centre.y < 0) {
        EXPECT_NEAR(arc.centre.y, -56.1 - nub_radius + 1, 1e-9);
      }
    }
  }
  EXPECT_EQ(nubs, 8u);
}

TEST(CaptureOpening, FailuresAndFlatNubs) {
  RingScope ring;
  auto sharp = capture_opening(ring.scope, 50, 0, std::vector<double>(4, 10), lugs());
  ASSERT_FALSE(sharp);
  EXPECT_EQ(sharp.error().message.rfind("zero-length edge at", 0), 0u) << sharp.error().message;
  // No heads at all: no side has a position to take (and nothing is reduced modulo 0).
  EXPECT_EQ(capture_opening(ring.scope, 50, 5, {}, lugs()).error().message, "no tab for side 0");
  // Nubs 0 high leave the slot's end straight instead of dividing by 0.
  CaptureLugSpec flat = lugs();
  flat.nub_height = 0;
  auto plain = capture_opening(ring.scope, 50, 5, std::vector<double>(4, 10), flat);
  ASSERT_TRUE(plain) << plain.error().message;
  test::expect_sound_ring(*plain, "flat nubs");
  EXPECT_EQ(test::arc_count(*plain), 4u * 3u);
  definition::Definition bare;
  definition::EvalScope no_walls = test::scope_with(bare);
  EXPECT_EQ(capture_opening(no_walls, 50, 5, std::vector<double>{10}, lugs()).error().message, "the product has no walls");
}

TEST(RingOutlines, SweepOverRingSizes) {
  for (std::uint32_t n = 3; n <= 12; ++n) {
    RingScope ring(n);
    for (double flats : {30.0, 80.0}) {
      for (double round : {0.0, 2.0, 6.0}) {
        const std::string where = std::to_string(n) + " sides, flats " + std::to_string(flats) + ", round " +
                                  std::to_string(round);
        auto plain = ring_polygon(n, flats, round, false);
        ASSERT_TRUE(plain) << where << ": " << plain.error().message;
        test::expect_sound_ring(*plain, where);
        const double tan = std::tan(kPiValue / n);
        EXPECT_NEAR(plain->signed_area(), n * flats * flats * tan - n * round * round * (tan - kPiValue / n), 1e-7)
            << where;
        test::expect_turn_symmetric(*plain, n, where);
        auto mirrored = ring_polygon(n, flats, round, true);
        ASSERT_TRUE(mirrored);
        test::expect_sound_ring(*mirrored, where + " mirrored");
        if (round == 0.0) continue;

        TabRingSpec spec;
        spec.ribs = true;
        spec.rib_width = 4;
        spec.rib_height = 1;
        spec.flats = flats;
        spec.round = round;
        spec.tab_width = 8;
        spec.tab_length = 3;
        spec.corner_radius = 1.5;
        spec.root_run = 1.5;
        auto tabbed = tabbed_plate_outline(spec, ring.scope);
        ASSERT_TRUE(tabbed) << where << ": " << tabbed.error().message;
        test::expect_sound_ring(*tabbed, where + " tabbed");
        test::expect_turn_symmetric(*tabbed, n, where + " tabbed");

        for (double lobe : {2.0, 8.0}) {
          auto lobed = lobed_ring_outline(n, flats, round, lobe, false);
          ASSERT_TRUE(lobed) << where << ": " << lobed.error().message;
          test::expect_sound_ring(*lobed, where + " lobed");
          test::expect_turn_symmetric(*lobed, n, where + " lobed");
          EXPECT_EQ(straight_edge_marks(*lobed).size(), n) << where;
        }

        auto capture = capture_opening(ring.scope, flats, round, std::vector<double>(n, 6), lugs(flats));
        ASSERT_TRUE(capture) << where << ": " << capture.error().message;
        test::expect_sound_ring(*capture, where + " capture");
        test::expect_turn_symmetric(*capture, n, where + " capture");
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::product
