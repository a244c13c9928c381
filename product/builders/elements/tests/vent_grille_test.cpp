/*
 * Checks that vent cells too close to a corner relief are left out whole, while the others pass
 * through unchanged and in order. An L-shaped outline with one square hole serves all tests.
 * Hand-picked cells cover the particular cases, random cells are compared with distances measured
 * by Boost.Geometry, and the last test follows the kept cells into a part's holes.
 */
#include "product/builders/elements/vent_grille.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "product/builders/patterns/relief/contour_relief.h"
#include "part/contour_builder.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace vent_grille_test {

using geometry::Point;
using geometry::Polygon;

// The result is dereferenced unchecked, so the points must form a valid polygon.
Polygon ring(std::vector<Point> points) { return *Polygon::create(std::move(points)); }
// Takes two opposite corners, whereas Polygon::rect takes a corner with width and height.
Polygon box(double x0, double y0, double x1, double y1) { return *Polygon::rect(x0, y0, x1 - x0, y1 - y0); }

// An L-shaped outline (one reflex corner, at (20, 20)) with a square hole.
const Polygon kEll = ring({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}});
const std::vector<Polygon> kHoles = {box(30, 5, 36, 11)};

// With a relief radius of 0 nothing is dropped, not even the cell that overlaps the hole's corner
// at (30, 5) or the one about 1.4 from the reflex corner.
TEST(CutVentGrille, LaserKeepsEveryCell) {
  const std::vector<Polygon> cells = {box(18, 18, 19, 19), box(29, 4, 31, 6), box(1, 1, 3, 3)};
  auto kept = cut_vent_grille(cells, kEll, kHoles, 2.0, 0.0);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(*kept, cells);
}

// The first case guards against testing boxes alone: its corner (15, 15) touches the box around
// the zone at (20, 20), yet is about 7.07 away, beyond the reach of 5.
TEST(CutVentGrille, CellsNearReliefsAreLeftOutWhole) {
  // r = 1.5, web 2: each zone is a circle of radius 3 + 2 about a relief point.
  struct Case {
    const char* what;
    Polygon cell;
    bool kept;
  };
  const Case cases[] = {
      {"box touches the reflex zone's box, shapes clear", box(5, 5, 15, 15), true},
      {"2.8 mm from the reflex corner", box(22, 14, 26, 18), false},
      {"crosses into the zone above the corner", box(16, 23, 19, 26), false},
      {"near a hole's corner", box(26, 2, 28, 4), false},
      {"beside the outline's convex corner: no relief there", box(1, 1, 3, 3), true},
      {"far from every relief", box(5, 25, 9, 29), true},
  };
  for (const Case& c : cases) {
    auto kept = cut_vent_grille({c.cell}, kEll, kHoles, 2.0, 1.5);
    ASSERT_TRUE(kept) << c.what << ": " << kept.error().message;
    ASSERT_EQ(kept->size(), c.kept ? 1u : 0u) << c.what;
    if (c.kept) {
      EXPECT_EQ((*kept)[0], c.cell) << c.what << " is kept unchanged";
    }
  }
}

TEST(CutVentGrille, AgreesWithBoostDistances) {
  // A cell is dropped exactly when it comes nearer than 2r + web to a relief
  // point; Boost.Geometry measures the distance independently.
  const double r = 1.5, web = 2.0, reach = 2 * r + web;
  std::vector<Point> points;
  for (const ReliefPoint& p : contour_reliefs(kEll, false, r)) points.push_back(p.at);
  for (const ReliefPoint& p : contour_reliefs(kHoles[0], true, r)) points.push_back(p.at);
  // One reflex corner of the outline and the four corners of the hole; the outline's convex
  // corners give none.
  ASSERT_EQ(points.size(), 5u);

  // The fixed seed repeats the same cells on each run with a given standard library.
  std::mt19937 random(7);
  // Cells may lie partly or wholly outside the outline, since only their distance to the relief
  // points decides.
  std::uniform_real_distribution<double> where(-2, 42), size(0.5, 6);
  int dropped = 0, compared = 0;
  for (int i = 0; i < 400; ++i) {
    const double x = where(random), y = where(random);
    const Polygon cell = box(x, y, x + size(random), y + size(random));
    double nearest = 1e9;
    for (const Point& p : points) {
      nearest = std::min(nearest, reference::distance(p, testing_support::to_boost(cell)));
    }
    if (std::fabs(nearest - reach) < 1e-3) continue;  // the zone's rounding decides
    auto kept = cut_vent_grille({cell}, kEll, kHoles, web, r);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept->empty(), nearest < reach) << "cell at " << x << ", " << y << " is " << nearest << " away";
    dropped += kept->empty() ? 1 : 0;
    ++compared;
  }
  // Guards against an empty agreement: both outcomes must occur more than ten times among the
  // compared cells.
  EXPECT_GT(dropped, 10);
  EXPECT_GT(compared - dropped, 10);
}

TEST(AddVentGrille, AddsTheKeptCellsAsVentHoles) {
  part::PartGeometry part("wall", kEll, 6.0);
  part = part::add_polygons(std::move(part), kHoles, "", 0, 0);
  auto vented = add_vent_grille(part, {box(22, 14, 26, 18), box(5, 25, 9, 29), box(5, 5, 9, 9)}, 2.0, 1.5);
  ASSERT_TRUE(vented) << vented.error().message;
  // The part's own hole stays first, so the kept cells start at index 1. Their block tokens count
  // the kept cells, not the given ones: the third cell gets 1 because the first was dropped.
  ASSERT_EQ(vented->holes.size(), 3u);
  EXPECT_EQ(vented->holes[1], box(5, 25, 9, 29));
  EXPECT_EQ(vented->holes[2], box(5, 5, 9, 9));
  EXPECT_EQ(vented->holes_groups[1], "vent");
  EXPECT_EQ(vented->block_tokens[2], 1);
  EXPECT_EQ(vented->glyph_tokens[2], 0);

  auto none = add_vent_grille(part, {}, 2.0, 1.5);
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(*none, part);
}

}  // namespace
}  // namespace kolvo::product
