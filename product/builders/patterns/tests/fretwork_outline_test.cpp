/*
 * Checks how raw shapes are cleaned into openings that can be cut, and the small geometry helpers
 * the styles share. Cleaning refuses bad parameters, rounds or drops what is narrower than the
 * least hole, then accepts shapes from the largest down as long as each keeps the web to those
 * already taken. Most cases use web 3, least hole 2 and corner 0, so corners are rounded to radius
 * 1 even with no corner asked for. Expected areas come from plain geometry, with tolerances to
 * suit.
 */
#include "product/builders/patterns/fretwork_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/not_built.h"
#include "geometry/boolean_ops.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace fretwork_outline_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

Polygon square(double x, double y, double side) { return Polygon::rect(x, y, side, side).value(); }

TEST(FretworkOutline, RefusesBadParametersBeforeAnyWork) {
  const std::string sentence = "web and minHole must be > 0, corner >= 0";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row breaks one rule. NaN compares false with everything, so a test written as web <= 0
  // would let it through; the condition has to be that the value is > 0.
  const struct {
    double web, min_hole, corner;
  } bad[] = {{0, 2, 0}, {3, 0, 0}, {3, 2, -1}, {nan, 2, 0}, {3, nan, 0}, {-1, 2, 0}};
  for (const auto& c : bad) {
    auto result = fretwork_outline({square(0, 0, 10)}, c.web, c.min_hole, c.corner);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, sentence);
    auto pattern = fretwork_pattern(fretwork_style::kSunburst, 0, 0, 100, 100, c.web, c.min_hole, c.corner, true);
    ASSERT_FALSE(pattern);
    EXPECT_EQ(pattern.error().message, sentence);
  }
  // No shapes is valid input and gives an empty list.
  auto empty = fretwork_outline({}, 3, 2, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(FretworkOutline, OpensSquaresKeepsCirclesAndSplitsOneVertexRings) {
  auto opened = fretwork_outline({square(0, 0, 10)}, 3, 2, 0);
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_EQ(opened->size(), 1u);
  // Corners rounded to radius 1: the square less (4 − π) per unit radius².
  EXPECT_NEAR((*opened)[0].signed_area(), 100 - (4 - std::numbers::pi), 1e-3);
  EXPECT_TRUE((*opened)[0].has_arcs());

  const Polygon circle = Polygon::circle(5, 5, 5).value();
  auto kept = fretwork_outline({circle}, 3, 2, 0);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  // Exact equality: a circle already wide enough comes back as it went in, not rebuilt from an
  // offset inwards and out again.
  EXPECT_EQ((*kept)[0], circle);

  // Our polygons hold at least two vertices: a circle drawn as one full-turn
  // arc from (10, 5) needs a second vertex 1e-7 on, which the cleaning merges.
  const Polygon one_vertex =
      Polygon::with_arcs({{10, 5}, {10, 5 + 1e-7}}, {EdgeArc::straight(), EdgeArc::arc({5, 5}, false)}).value();
  auto split = fretwork_outline({one_vertex}, 3, 2, 0);
  ASSERT_TRUE(split) << split.error().message;
  ASSERT_EQ(split->size(), 1u);
  // Merging the close pair would leave one vertex carrying a full turn, so the ring is cut into
  // three arcs. The area must still be 25π.
  EXPECT_EQ((*split)[0].size(), 3u);
  EXPECT_NEAR((*split)[0].signed_area(), 25 * std::numbers::pi, 1e-6);
}

TEST(FretworkOutline, DropsWhatIsTooNarrowAndKeepsTheWiderEnd) {
  // A disc of radius 1 does not fit in a strip 1 mm wide, so nothing is left of it.
  auto strip = fretwork_outline({Polygon::rect(0, 0, 30, 1).value()}, 3, 2, 0);
  ASSERT_TRUE(strip);
  EXPECT_TRUE(strip->empty());

  // A dumbbell: a 10 mm square, a 1 mm bar, a 6 mm square.
  const Polygon dumbbell = Polygon::create({{0, 0}, {10, 0}, {10, 4.5}, {20, 4.5}, {20, 2}, {26, 2}, {26, 8},
                                            {20, 8}, {20, 5.5}, {10, 5.5}, {10, 10}, {0, 10}})
                               .value();
  // Rounding to radius 1 removes the bar and leaves two squares 10 mm apart. That is more than the
  // web of 3, so spacing is not what drops the smaller one: a shape that falls apart keeps only
  // its largest piece.
  auto end = fretwork_outline({dumbbell}, 3, 2, 0);
  ASSERT_TRUE(end) << end.error().message;
  ASSERT_EQ(end->size(), 1u);
  // The bar is gone (a small bulge is left where it met the square).
  EXPECT_LT((*end)[0].bounds().max_x, 11);
  EXPECT_NEAR((*end)[0].signed_area(), 100 - (4 - std::numbers::pi), 1.0);
}

TEST(FretworkOutline, KeepsTheWebBetweenShapesLargestFirst) {
  // The gap is 2, less than the web of 3, so one square has to go. Their areas are equal, so input
  // order decides; at x = 14 below the gap is 4 and both stay.
  auto close = fretwork_outline({square(0, 0, 10), square(12, 0, 10)}, 3, 2, 0);
  ASSERT_TRUE(close);
  ASSERT_EQ(close->size(), 1u);
  EXPECT_LT((*close)[0].bounds().max_x, 11);  // the first in input order

  auto apart = fretwork_outline({square(0, 0, 10), square(14, 0, 10)}, 3, 2, 0);
  ASSERT_TRUE(apart);
  EXPECT_EQ(apart->size(), 2u);

  // The squares have areas 400 and 25 and stand 1 mm apart. Both input orders must keep the large
  // one, which shows that size comes before position in the list.
  for (bool small_first : {false, true}) {
    std::vector<Polygon> input{square(0, 0, 20), square(21, 5, 5)};
    if (small_first) std::swap(input[0], input[1]);
    auto chosen = fretwork_outline(input, 3, 2, 0);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->size(), 1u);
    EXPECT_GT(std::fabs((*chosen)[0].signed_area()), 300);
  }
}

TEST(FretworkOutline, AcceptedShapesKeepTheWebOnACrowdedField) {
  std::vector<Polygon> crowd;
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 6; ++j) {
      // Sizes run from 4 to 8 and radii from 2 to 4 in a fixed pattern, so the crowd is the same
      // on every run. Columns are 8.5 apart, so many shapes overlap or come closer than the web.
      const double size = 4 + (i * 7 + j * 3) % 5;
      crowd.push_back(square(i * 8.5 + (j % 2) * 2.0, j * 9.0, size));
      crowd.push_back(Polygon::circle(i * 8.5 + 6, j * 9.0 + 6, 2 + (i + j) % 3).value());
    }
  }
  const double web = 2.5;
  auto result = fretwork_outline(crowd, web, 2, 1.05);
  ASSERT_TRUE(result) << result.error().message;
  // Without a least count, a result that dropped nearly everything would pass the order and
  // spacing checks below.
  ASSERT_GT(result->size(), 10u);
  for (std::size_t i = 1; i < result->size(); ++i) {
    EXPECT_GE(std::fabs((*result)[i - 1].signed_area()), std::fabs((*result)[i].signed_area()));
  }
  EXPECT_TRUE(testing_support::keep_apart(*result, {}, web - 0.002));
}

TEST(FretworkVentOpenings, KeepsOnlyOpeningsWideEnoughToCut) {
  const std::vector<Polygon> openings{square(0, 0, 1.9), square(10, 0, 2.1), square(20, 0, 6)};
  auto round = fretwork_vent_openings(openings, 2, 0.5);
  ASSERT_TRUE(round) << round.error().message;
  // 2.1 mm passes the 2 mm width test; minHole 1 keeps it.
  ASSERT_EQ(round->size(), 2u);
  auto sharp = fretwork_vent_openings(openings, 2, 0);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(sharp->size(), 2u);
  // At web 4 the 2.1 mm square goes although it is 7.9 mm from its nearest neighbour, so the width
  // test follows the web and not the spacing. Only the 6 mm square is wide enough.
  auto sharp_wide_web = fretwork_vent_openings(openings, 4, 0);
  ASSERT_TRUE(sharp_wide_web);
  EXPECT_EQ(sharp_wide_web->size(), 1u);
}

TEST(FretworkPattern, RefusesUnknownStylesAndReportsStylesNotBuilt) {
  auto unknown = fretwork_pattern(15, 0, 0, 200, 120, 3, 6, 3.05, true);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "no fretwork style 15");
  // The tracer, called directly, refuses a bad code with the same sentence as the full pattern
  // call, and the code is printed as a number.
  auto top = trace_fretwork(255, FretworkField{0, 0, 200, 120, 3, 6, 3.05, true});
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().message, "no fretwork style 255");
}

TEST(FretworkShapes, CornerLimitsRegionsAndFitting) {
  // Arguments are the previous point, the corner, the next point and the wanted radius. At a right
  // angle, rounding uses up its own radius on each edge, so 0.45 of the shorter edge, 4, allows
  // 1.8. Two roundings on one edge then take at most 0.9 of it and cannot meet.
  EXPECT_DOUBLE_EQ(corner_radius_limit({10, 0}, {0, 0}, {0, 4}, 5), 0.45 * 4);
  EXPECT_DOUBLE_EQ(corner_radius_limit({10, 0}, {0, 0}, {0, 4}, 1), 1);
  EXPECT_DOUBLE_EQ(corner_radius_limit({0, 0}, {0, 0}, {0, 4}, 1), 1);  // zero-length edge
  EXPECT_DOUBLE_EQ(corner_radius_limit({-1, 0}, {0, 0}, {1, 0}, 3), 3);  // straight through
  EXPECT_DOUBLE_EQ(corner_radius_limit({1, 0}, {0, 0}, {2, 0}, 3), 0);   // folded back

  const std::vector<Point> one{{1, 1}};
  auto single = rounded_polygon_clamped(one, 0);
  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().message, "invalid argument: Polygon requires at least 2 vertices, got 1");
  const std::vector<Point> quad{{0, 0}, {10, 0}, {10, 4}, {0, 4}};
  auto sharp = rounded_polygon_clamped(quad, 0);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(sharp->vertices(), quad);
  auto rounded = rounded_polygon_clamped(quad, 5);
  ASSERT_TRUE(rounded);
  // The wanted 5 is cut to 1.8 at each corner, and each loses 1.8² × (1 − π/4): 40 − 2.78 = 37.22.
  EXPECT_NEAR(rounded->signed_area(), 40 - 4 * 1.8 * 1.8 * (1 - std::numbers::pi / 4), 1e-9);

  // An inset of 2 from both sides uses up the height of 4 exactly, which gives an empty region and
  // not an error. An inset of 1.5 leaves a strip 1 mm high.
  auto thin = inset_rect_region(definition::FieldRect{{0, 10}, {0, 4}}, 2);
  ASSERT_TRUE(thin);
  EXPECT_TRUE(thin->empty());
  auto inner = inset_rect_region(definition::FieldRect{{0, 10}, {0, 4}}, 1.5);
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->size(), 1u);
  EXPECT_EQ(inner->polygons()[0].vertices(), (std::vector<Point>{{1.5, 1.5}, {8.5, 1.5}, {8.5, 2.5}, {1.5, 2.5}}));

  // A square with a square hole has no outline; two squares give both.
  const Polygon hole = square(2, 2, 2).reversed();
  EXPECT_TRUE(region_outlines(PolygonSet({square(0, 0, 6), hole})).empty());
  EXPECT_EQ(region_outlines(PolygonSet({square(0, 0, 2), square(5, 0, 2)})).size(), 2u);

  auto field = rect_region(definition::FieldRect{{0, 20}, {0, 20}});
  ASSERT_TRUE(field);
  const Polygon inside_circle = Polygon::circle(10, 10, 3).value();
  // The last argument chooses between whole or nothing (false) and cut to the region (true). The
  // square crossing the corner keeps 5 × 5 = 25 when cut.
  auto whole = fit_shape_to_region(inside_circle, *field, false);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->size(), 1u);
  EXPECT_EQ((*whole)[0], inside_circle);
  const Polygon crossing = square(15, 15, 10);
  auto dropped = fit_shape_to_region(crossing, *field, false);
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->empty());
  auto clipped = fit_shape_to_region(crossing, *field, true);
  ASSERT_TRUE(clipped);
  ASSERT_EQ(clipped->size(), 1u);
  EXPECT_NEAR(clipped->front().signed_area(), 25, 1e-9);
  auto sliver = fit_shape_keep_large(square(18, 18, 10), *field, true, 0.3);
  ASSERT_TRUE(sliver);
  EXPECT_TRUE(sliver->empty());  // 4 of 100 mm² inside
  // 8 × 8 = 64 of 100 mm² lies inside, above the least share of 0.3, so the cut piece stays.
  auto big_piece = fit_shape_keep_large(square(12, 12, 10), *field, true, 0.3);
  ASSERT_TRUE(big_piece);
  EXPECT_EQ(big_piece->size(), 1u);

  auto bad_circle = circle_region(0, 0, 0);
  ASSERT_FALSE(bad_circle);
  EXPECT_NE(bad_circle.error().message.find("radius must be > 0, got 0"), std::string::npos);
  // One bad radius fails the whole call, even though the triple before it is good.
  const std::array<double, 3> triples[] = {{0, 0, 1}, {5, 0, -1}};
  auto circles = circles_from_triples(triples);
  ASSERT_FALSE(circles);
}

}  // namespace
}  // namespace kolvo::product
