#include "mark/glyph_pen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kolvo::mark {
namespace glyph_pen_test {

using geometry::Point;

// A pen in output units equal to font units, with flatness for `tolerance`.
FlattenPen unit_pen(double tolerance) { return FlattenPen(1.0, 0.0, 0.0, (tolerance / 2) * (tolerance / 2)); }

TEST(FlattenPen, ClosingRepeatsTheStartOnlyWhenTheOutlineDidNotReturnToIt) {
  FlattenPen open_end = unit_pen(0.1);
  open_end.move_to(0, 0);
  open_end.line_to(10, 0);
  open_end.line_to(10, 10);
  open_end.line_to(0, 10);
  open_end.close();
  ASSERT_EQ(open_end.contours().size(), 1U);
  ASSERT_EQ(open_end.contours()[0].size(), 5U);
  EXPECT_EQ(open_end.contours()[0].back(), (Point{0, 0}));
  EXPECT_FALSE(open_end.current_point());

  FlattenPen back_home = unit_pen(0.1);
  back_home.move_to(0, 0);
  back_home.line_to(10, 0);
  back_home.line_to(10, 10);
  back_home.line_to(0, 10);
  back_home.line_to(0, 0);
  back_home.close();
  ASSERT_EQ(back_home.contours().size(), 1U);
  EXPECT_EQ(back_home.contours()[0].size(), 5U);

  // -0 and 0 differ as bit patterns, so the start is repeated.
  FlattenPen signed_zero = unit_pen(0.1);
  signed_zero.move_to(0, 0);
  signed_zero.line_to(10, 0);
  signed_zero.line_to(-0.0F, 0);
  signed_zero.close();
  EXPECT_EQ(signed_zero.contours()[0].size(), 4U);
}

TEST(FlattenPen, PlacesPointsWithScaleAndOrigin) {
  FlattenPen pen(0.5, 10.0, -20.0, 0.01);
  pen.move_to(4, 8);
  pen.line_to(-2, 0);
  pen.finish();
  ASSERT_EQ(pen.contours().size(), 1U);
  EXPECT_EQ(pen.contours()[0], (Contour{{12, -16}, {9, -20}}));
}

TEST(FlattenPen, AMoveStartsANewContourAndKeepsTheOpenOneUnchanged) {
  FlattenPen pen = unit_pen(0.1);
  pen.move_to(0, 0);
  pen.line_to(5, 0);
  pen.line_to(5, 5);
  pen.move_to(20, 20);
  pen.line_to(30, 20);
  ASSERT_EQ(pen.contours().size(), 1U);
  EXPECT_EQ(pen.contours()[0].size(), 3U);  // not closed
  EXPECT_EQ(pen.open_contour().size(), 2U);
}

TEST(FlattenPen, QuadraticWithControlOnTheChordAppendsOnlyItsEnd) {
  FlattenPen pen = unit_pen(0.1);
  pen.move_to(0, 0);
  pen.quad_to(30, 0, 100, 0);
  EXPECT_EQ(pen.open_contour(), (Contour{{0, 0}, {100, 0}}));
}

TEST(FlattenPen, QuadraticIsFlattenedOntoTheCurveWithinTheTolerance) {
  FlattenPen pen = unit_pen(0.1);
  pen.move_to(0, 0);
  pen.quad_to(50, 50, 100, 0);
  const Contour& points = pen.open_contour();
  ASSERT_GT(points.size(), 8U);
  EXPECT_EQ(points.back(), (Point{100, 0}));
  double previous_x = -1;
  for (const Point& p : points) {
    // On the curve x = 100 t, y = 100 t (1 - t).
    const double t = p.x / 100;
    EXPECT_NEAR(p.y, 100 * t * (1 - t), 1e-9);
    EXPECT_GT(p.x, previous_x);
    previous_x = p.x;
  }
  // Each chord stays within the tolerance of the curve: sample its midpoint.
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double mx = (points[i - 1].x + points[i].x) / 2;
    const double my = (points[i - 1].y + points[i].y) / 2;
    const double t = mx / 100;
    EXPECT_LT(std::fabs(100 * t * (1 - t) - my), 0.1);
  }
}

TEST(FlattenPen, DegenerateCurvesMeasureControlsFromTheStart) {
  // Start and end coincide: the control's distance is taken from the start.
  FlattenPen near = unit_pen(2.0);  // squared flatness 1
  near.move_to(0, 0);
  near.quad_to(0.5F, 0, 0, 0);
  EXPECT_EQ(near.open_contour().size(), 2U);

  FlattenPen far = unit_pen(2.0);
  far.move_to(0, 0);
  far.quad_to(10, 0, 0, 0);
  EXPECT_GT(far.open_contour().size(), 2U);

  FlattenPen cubic = unit_pen(2.0);
  cubic.move_to(0, 0);
  cubic.curve_to(0.5F, 0, 0, 0.5F, 0, 0);
  EXPECT_EQ(cubic.open_contour().size(), 2U);
}

TEST(FlattenPen, CurvesWithoutACurrentPointAppendNothingButMoveThePen) {
  FlattenPen pen(2.0, 1.0, 1.0, 0.0025);
  pen.move_to(0, 0);
  pen.line_to(10, 0);
  pen.close();
  pen.quad_to(5, 5, 10, 10);
  EXPECT_TRUE(pen.open_contour().empty());
  ASSERT_TRUE(pen.current_point());
  EXPECT_EQ(*pen.current_point(), (Point{21, 21}));
  FlattenPen cubic(1.0, 0.0, 0.0, 0.0025);
  cubic.curve_to(0, 5, 5, 5, 10, 0);
  EXPECT_TRUE(cubic.open_contour().empty());
  EXPECT_EQ(*cubic.current_point(), (Point{10, 0}));
  // The next curve flattens from that current point into the open contour.
  pen.curve_to(30, 10, 40, 10, 50, 0);
  ASSERT_GT(pen.open_contour().size(), 3U);
  const double start_x = pen.open_contour().front().x;
  EXPECT_GT(start_x, 21.0);  // flattened points only, none at the current point
  EXPECT_EQ(pen.open_contour().back(), (Point{101, 1}));
}

TEST(FlattenPen, HalvingDepthIsBounded) {
  // An unreachable flatness halves every piece ten times: 1024 segments.
  FlattenPen quad(1.0, 0.0, 0.0, 0.0);
  quad.move_to(0, 0);
  quad.quad_to(5e5F, 1e6F, 1e6F, 0);
  EXPECT_EQ(quad.open_contour().size(), 1025U);

  FlattenPen cubic(1.0, 0.0, 0.0, 0.0);
  cubic.move_to(0, 0);
  cubic.curve_to(0, 1e6F, 1e6F, 1e6F, 1e6F, 0);
  EXPECT_EQ(cubic.open_contour().size(), 1025U);

  // NaN coordinates never meet the flatness either, and stay bounded.
  FlattenPen nan(1.0, 0.0, 0.0, 1.0);
  nan.move_to(0, 0);
  nan.quad_to(std::numeric_limits<float>::quiet_NaN(), 0, 10, 0);
  EXPECT_LE(nan.open_contour().size(), 1025U);
}

TEST(ExtentPen, RecordsTheVerticalExtentControlPointsIncluded) {
  ExtentPen h;
  EXPECT_FALSE(h.seen());
  h.move_to(0, 0);
  h.line_to(100, 0);
  h.line_to(100, 700);
  h.line_to(0, 700);
  h.close();
  EXPECT_TRUE(h.seen());
  EXPECT_EQ(h.smallest_y(), 0.0F);
  EXPECT_EQ(h.largest_y(), 700.0F);

  h.quad_to(50, 710, 100, 700);  // a curved serif's control point counts
  EXPECT_EQ(h.largest_y(), 710.0F);
  h.curve_to(0, -5, 0, 3, 0, 0);
  EXPECT_EQ(h.smallest_y(), -5.0F);
  h.line_to(0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(h.smallest_y(), -5.0F);
  EXPECT_EQ(h.largest_y(), 710.0F);
}

TEST(ContoursToPolygons, FitsRingsAndDropsShortContours) {
  const std::vector<Contour> contours{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{3, 3}, {4, 4}}};
  auto polygons = contours_to_polygons(contours, 0.1);
  ASSERT_TRUE(polygons) << polygons.error().message;
  ASSERT_EQ(polygons->size(), 1U);
  EXPECT_NEAR(std::fabs((*polygons)[0].signed_area()), 100.0, 1e-9);

  auto refused = contours_to_polygons(contours, 0.0);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().message.empty());

  // A contour whose points all fall on one (a letter scaled down to a
  // point) folds into it: dropped, the rest kept.
  const std::vector<Contour> with_speck{contours[0], {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}};
  auto kept = contours_to_polygons(with_speck, 0.1);
  ASSERT_TRUE(kept) << kept.error().message;
  ASSERT_EQ(kept->size(), 1U);
  EXPECT_NEAR(std::fabs((*kept)[0].signed_area()), 100.0, 1e-9);
  // A point that is not a number still refuses.
  const std::vector<Contour> broken{{{0, 0}, {1, 0}, {std::nan(""), 1}}};
  EXPECT_FALSE(contours_to_polygons(broken, 0.1));
}

}  // namespace
}  // namespace kolvo::mark
