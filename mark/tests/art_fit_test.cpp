/*
 * Checks how art is scaled, centred and turned into a target box, and how the curves of its rings
 * are re-fitted as arcs within a tolerance. Small helpers build a plain box and a circle made of
 * chords, whose fitted results can be worked out by hand. The fit counter is read before and after
 * placing, so its difference shows which calls did new work and which reused an earlier fit.
 */
#include "mark/art_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mark/shapes.h"

namespace kolvo::mark {
namespace art_fit_test {

using geometry::EdgeArc;
using geometry::Path;
using geometry::Point;
using geometry::Polygon;
using mark_base::ArtRecord;
using part::PartGeometry;

// The box starts at (3, 4), away from the origin, so a fit that forgot to subtract the art's own
// position would land off centre.
std::shared_ptr<const Art> box_art(double w, double h, bool fits_curves = false) {
  ArtRecord art;
  art.areas = {Polygon::rect(3, 4, w, h).value()};
  art.area_tokens = {0};
  return ArtPiece::make(std::move(art), fits_curves);
}

// The n points stop one step short of a full turn, so the first point is not repeated at the end.
std::vector<Point> flattened_circle(double r, int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * std::numbers::pi * i / n;
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return points;
}

TEST(FitArt, FlatBoxOrArtPlacesNothing) {
  struct Case {
    double box_w, box_h, art_w, art_h;
  };
  // A side of 1e-9 already counts as flat, for the box as for the art. The result is a success
  // with nothing in it, not an error.
  for (Case c : {Case{0, 10, 5, 5}, Case{1e-9, 10, 5, 5}, Case{10, 0, 5, 5}, Case{10, 10, 5, 1e-10}}) {
    auto fitted = fit_art(box_art(c.art_w, c.art_h), 0, 0, c.box_w, c.box_h, 0, 0.01);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(fitted->empty());
  }
  // A level stroke has width but no height, so it is flat as well.
  ArtRecord line;
  line.paths = {Path{{{0, 0}, {10, 0}}, {EdgeArc::straight(), EdgeArc::straight()}}};
  line.path_tokens = {-1};
  auto fitted = fit_art(ArtPiece::make(line, false), 0, 0, 10, 10, 0, 0.01);
  ASSERT_TRUE(fitted);
  EXPECT_TRUE(fitted->empty());
}

TEST(FitArt, ScalesToTheTighterSideAndCentres) {
  // Art of 20 x 10 in a 40 x 40 box could grow 2 times across or 4 times up. The smaller factor
  // wins, giving 40 x 20 around (100, 50): x from 80 to 120, y from 40 to 60.
  for (bool fits : {false, true}) {
    auto fitted = fit_art(box_art(20, 10, fits), 100, 50, 40, 40, 0, 0.01);
    ASSERT_TRUE(fitted) << fitted.error().message;
    auto box = paths_bounds(*fitted).value();
    EXPECT_NEAR(box.min_x, 80, 1e-9);
    EXPECT_NEAR(box.max_x, 120, 1e-9);  // touches the box across its width
    EXPECT_NEAR(box.min_y, 40, 1e-9);
    EXPECT_NEAR(box.max_y, 60, 1e-9);  // proportions kept
  }
}

TEST(FitArt, QuarterTurnsCountModuloFour) {
  ArtRecord marker;
  marker.paths = {Path{{{0, 0}, {1, 0}}, {EdgeArc::straight(), EdgeArc::straight()}}};
  marker.path_tokens = {-1};
  // The square makes the art exactly 2 x 2 about the origin, so the fit neither scales nor moves
  // it and the stroke's end shows the turn alone: (1, 0) goes anticlockwise to (0, 1).
  marker.areas = {Polygon::rect(-1, -1, 2, 2).value()};
  marker.area_tokens = {-1};
  auto art = ArtPiece::make(marker, false);
  auto once = fit_art(art, 0, 0, 2, 2, 1, 0.01);
  auto five = fit_art(art, 0, 0, 2, 2, 5, 0.01);
  ASSERT_TRUE(once && five);
  EXPECT_EQ(*once, *five);
  const Point end = once->paths[0].vertices[1];
  EXPECT_NEAR(end.x, 0.0, 1e-12);
  EXPECT_NEAR(end.y, 1.0, 1e-12);
}

TEST(FitArt, CurvedArtIsFittedOncePerScaleAndTolerance) {
  ArtRecord art;
  // Scaled to radius 10, each 4 degree chord lies about 0.006 off the circle. That is inside the
  // 0.01 tolerance, so a few arcs can replace the 90 chords.
  art.areas = {Polygon::create(flattened_circle(1.0, 90)).value()};
  art.area_tokens = {0};
  auto piece = ArtPiece::make(art, true);
  const auto before = art_fit_render_count();
  PartGeometry part("plate", Polygon::rect(0, 0, 100, 100).value(), 3);
  for (int copy = 0; copy < 10; ++copy) {
    auto placed = place_art_on_part(part, piece, 50, 50, 20, 20, {static_cast<std::uint32_t>(copy), "logo"}, 0.01);
    ASSERT_TRUE(placed) << placed.error().message;
    ASSERT_EQ(placed->fill_areas.size(), 1u);
    EXPECT_TRUE(placed->fill_areas[0].has_arcs());
    EXPECT_LT(placed->fill_areas[0].size(), 90u);
    EXPECT_EQ(placed->fill_groups[0], "logo");
  }
  EXPECT_EQ(art_fit_render_count(), before + 1);
  // A new size and then a new tolerance each need their own fit, which brings the count to three.
  ASSERT_TRUE(fit_art(piece, 0, 0, 30, 30, 0, 0.01));
  ASSERT_TRUE(fit_art(piece, 0, 0, 30, 30, 0, 0.02));
  EXPECT_EQ(art_fit_render_count(), before + 3);

  // A failed fit stores nothing and the part is dropped with the message.
  auto refused = place_art_on_part(part, piece, 50, 50, 20, 20, {0, "logo"}, 0.0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(art_fit_render_count(), before + 3);
}

// A rectangle 2 wide and 10 high whose top is a half circle of radius 1,
// bulging exactly 1 off its chord.
Polygon arched() {
  return Polygon::with_arcs({{1, 0}, {-1, 0}, {-1, -10}, {1, -10}},
                            {EdgeArc::arc({0, 0}, false), EdgeArc::straight(), EdgeArc::straight(),
                             EdgeArc::straight()})
      .value();
}

TEST(FitPolygonCurves, SagittaAtTheToleranceIsStraightened) {
  auto straightened = fit_polygon_curves(arched(), 1.0);
  ASSERT_TRUE(straightened) << straightened.error().message;
  EXPECT_FALSE(straightened->has_arcs());
  // The largest double below 1 is just too tight for a bulge of 1, so the arc stays. The limit
  // itself is inclusive.
  auto kept = fit_polygon_curves(arched(), std::nextafter(1.0, 0.0));
  ASSERT_TRUE(kept) << kept.error().message;
  ASSERT_TRUE(kept->has_arcs());
  EXPECT_NEAR(kept->signed_area(), arched().signed_area(), 1e-9);
}

TEST(FitPolygonCurves, RingsWithoutArcsAreFittedAfresh) {
  auto circle = fit_polygon_curves(Polygon::create(flattened_circle(10.0, 200)).value(), 0.01);
  ASSERT_TRUE(circle);
  EXPECT_TRUE(circle->has_arcs());
  EXPECT_NEAR(circle->signed_area(), std::numbers::pi * 100, 0.5);

  // A triangle has no curve to find, so its area must stay at 4 x 3 / 2 = 6 with no corner shaved
  // off.
  auto triangle = fit_polygon_curves(Polygon::create({{0, 0}, {4, 0}, {0, 3}}).value(), 0.01);
  ASSERT_TRUE(triangle);
  EXPECT_NEAR(triangle->signed_area(), 6.0, 1e-12);

  // Two points enclose no area to fit, and the ring comes back equal instead of failing.
  const Polygon two = Polygon::create({{0, 0}, {4, 0}}).value();
  auto copied = fit_polygon_curves(two, 0.01);
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, two);
}

TEST(FitArt, StrokesAreOnlyMoved) {
  ArtRecord art;
  std::vector<Point> wiggle;
  for (int i = 0; i <= 50; ++i) wiggle.push_back({i * 0.1, std::sin(i * 0.1)});
  art.paths = {Path{wiggle, std::vector<EdgeArc>(wiggle.size())}};
  art.path_tokens = {0};
  // Curve fitting is switched on and the tolerance is coarse, yet all 51 points must survive,
  // because only areas are re-fitted.
  auto fitted = fit_art(ArtPiece::make(art, true), 0, 0, 10, 10, 0, 0.5);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->paths[0].vertices.size(), wiggle.size());
}

}  // namespace
}  // namespace kolvo::mark
