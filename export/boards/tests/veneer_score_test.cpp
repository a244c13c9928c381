// The veneer score lines: a table of edge cases, and on an L-shaped piece with a
// square hole Boost.Geometry's check that every score ring lies in the
// material left after the cut and its reliefs, 0.1 mm clear of that cut.
#include "export/boards/veneer_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/polygon_set.h"
#include "product/builders/patterns/relief/contour_relief.h"
#include "part/polygon_parts.h"
#include "tests/support/boost_reference.h"

namespace kolvo::exporting {
namespace veneer_score_test {

using geometry::Point;
using geometry::Polygon;

constexpr double r = 1.5875;

Polygon ring(std::vector<Point> points) { return *Polygon::create(std::move(points)); }

part::PartGeometry part(Polygon outline, std::vector<Polygon> holes = {}) {
  part::PartGeometry g("p", std::move(outline), 6);
  for (Polygon& h : holes) {
    g.holes.push_back(std::move(h));
    g.holes_groups.emplace_back();
    g.block_tokens.push_back(0);
    g.glyph_tokens.push_back(0);
  }
  return g;
}

double total_area(const std::vector<Polygon>& rings) {
  double a = 0;
  for (const Polygon& p : rings) a += p.signed_area();
  return a;
}

TEST(VeneerScore, ThePartsCases) {
  // A rectangle: one ring, shrunk by 0.1 all round (no relief on convex corners).
  auto box = veneer_score_contours(part(ring({{0, 0}, {60, 0}, {60, 30}, {0, 30}})), r);
  ASSERT_TRUE(box) << box.error().text();
  ASSERT_EQ(box->size(), 1u);
  EXPECT_NEAR((*box)[0].signed_area(), 59.8 * 29.8, 1e-6);

  // An uncut outline: nothing of it; its holes still score.
  part::PartGeometry uncut = part(ring({{0, 0}, {60, 0}, {60, 30}, {0, 30}}));
  uncut.cut = false;
  auto none = veneer_score_contours(uncut, r);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  uncut.holes.push_back(ring({{20, 10}, {20, 20}, {30, 20}, {30, 10}}));  // clockwise, as a hole
  uncut.holes_groups.emplace_back();
  uncut.block_tokens.push_back(0);
  uncut.glyph_tokens.push_back(0);
  auto holes_only = veneer_score_contours(uncut, r);
  ASSERT_TRUE(holes_only);
  ASSERT_EQ(holes_only->size(), 1u);
  // A 10 mm square hole (sides past 2.2 r): dog-bones at its corners, grown by
  // 0.1: more than the square grown by 0.1, and reaching into each corner's bone.
  const double grown = 10.2 * 10.2;
  EXPECT_GT(std::fabs((*holes_only)[0].signed_area()), grown + 1);
  EXPECT_GT((*holes_only)[0].bounds().max_x, 30 + 0.1);

  // A keep point on the reflex corner of an L keeps that corner sharp: more
  // area than with its relief taken out.
  const Polygon ell = ring({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}});
  part::PartGeometry relieved = part(ell.clone());
  part::PartGeometry kept = part(ell.clone());
  kept.tab_points.push_back({10, 10});
  auto a = veneer_score_contours(relieved, r);
  auto b = veneer_score_contours(kept, r);
  ASSERT_TRUE(a && b);
  EXPECT_GT(total_area(*b), total_area(*a) + 1);
}

TEST(VeneerScore, MirroredListsAndTheirFailures) {
  EXPECT_TRUE(mirror_polygon_list({}, 5)->empty());
  const std::vector<Polygon> rings = {ring({{0, 0}, {10, 0}, {10, 5}}), *Polygon::circle(3, 4, 2)};
  auto once = mirror_polygon_list(rings, 100);
  ASSERT_TRUE(once);
  EXPECT_EQ((*once)[0].vertices(), (std::vector<Point>{{190, 5}, {190, 0}, {200, 0}}));
  auto twice = mirror_polygon_list(*once, 100);
  ASSERT_TRUE(twice);
  for (std::size_t i = 0; i < rings.size(); ++i) EXPECT_TRUE(part::bit_equal((*twice)[i], rings[i])) << i;
}

TEST(VeneerScore, ScoreRingsLieInTheMaterialClearOfTheCut) {
  const Polygon ell = ring({{0, 0}, {80, 0}, {80, 30}, {30, 30}, {30, 70}, {0, 70}});
  const Polygon hole = ring({{40, 8}, {40, 20}, {60, 20}, {60, 8}});  // clockwise
  const Polygon round_hole = Polygon::circle(12, 50, 5)->reversed();
  const part::PartGeometry piece = part(ell.clone(), {hole.clone(), round_hole.clone()});
  auto score = veneer_score_contours(piece, r);
  ASSERT_TRUE(score) << score.error().text();
  ASSERT_EQ(score->size(), 3u);

  // The material after the cut: the outline less its reliefs, less each hole
  // with its reliefs, on Boost's rings.
  reference::Shapes material = reference::sagitta_ring(ell, 0.001);
  const auto outline_reliefs = product::relief_circles(ell, false, r);
  ASSERT_TRUE(outline_reliefs);
  EXPECT_EQ(outline_reliefs->size(), 1u);  // the reflex corner
  for (const Polygon& c : *outline_reliefs)
    material = reference::difference(material, reference::sagitta_ring(c, 0.001));
  for (const Polygon* h : {&hole, &round_hole}) {
    material = reference::difference(material, reference::sagitta_ring(*h, 0.001));
    const auto hole_reliefs = product::relief_circles(*h, true, r);
    ASSERT_TRUE(hole_reliefs);
    for (const Polygon& c : *hole_reliefs)
      material = reference::difference(material, reference::sagitta_ring(c, 0.001));
  }
  std::vector<reference::Line> cut_lines;
  for (const reference::Shape& s : material.parts) {
    cut_lines.push_back({s.outer});
    cut_lines.back().points.push_back(s.outer.front());
    for (const reference::Ring& h : s.holes) {
      cut_lines.push_back({h});
      cut_lines.back().points.push_back(h.front());
    }
  }
  for (const Polygon& p : *score) {
    reference::Ring points = reference::sagitta_ring(p, 0.001);
    points.push_back(points.front());
    EXPECT_TRUE(reference::covered_by(reference::Line{points}, material));
    for (const reference::Line& cut : cut_lines)
      EXPECT_GE(reference::distance(reference::Line{points}, cut), 0.1 - 0.002);
  }
}

}  // namespace
}  // namespace kolvo::exporting
