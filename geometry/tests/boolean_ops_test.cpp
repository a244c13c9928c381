#include "geometry/boolean_ops.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/log.h"
#include "geometry/clip_engine.h"
#include "geometry/tests/clip_checks.h"
#include "tests/support/captured_log.h"

namespace kolvo::geometry {
namespace boolean_ops_test {

using namespace testing;

TEST(BooleanOps, EntryPoints) {
  PolygonSet overlapping({rect(0, 0, 4, 4), rect(2, 0, 4, 4)});
  // difference with nothing normalises the subject
  PolygonSet d = polygon_difference(overlapping, {}).value();
  expect_valid(d);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(area(d), 24, 1e-12);
  EXPECT_FALSE(d.is_bounds_computed());

  PolygonSet holed = polygon_difference(PolygonSet({rect(0, 0, 10, 10)}), {rect(4, 4, 1, 1)}).value();
  expect_valid(holed);
  EXPECT_EQ(holed.size(), 2u);

  EXPECT_TRUE(polygon_intersection(PolygonSet({rect(0, 0, 1, 1)}), PolygonSet({rect(3, 3, 1, 1)}))->empty());
  PolygonSet i = polygon_intersection(PolygonSet({rect(0, 0, 4, 4)}), PolygonSet({rect(2, 2, 4, 4)})).value();
  EXPECT_NEAR(area(i), 4, 1e-12);

  PolygonSet u = polygon_union({rect(0, 0, 2, 2)}, {rect(1, 1, 2, 2)}).value();
  expect_valid(u);
  EXPECT_NEAR(area(u), 7, 1e-12);
}

TEST(BooleanOps, UnionAll) {
  EXPECT_TRUE(polygon_union_all({}, FillRule::NonZero)->empty());

  // one set comes back as a copy, overlaps and computed bounds included
  PolygonSet one({rect(0, 0, 4, 4), rect(2, 0, 4, 4)});
  (void)one.bounds();
  PolygonSet copy = polygon_union_all({one}, FillRule::NonZero).value();
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_TRUE(copy.is_bounds_computed());

  PolygonSet merged = polygon_union_all({one, PolygonSet()}, FillRule::NonZero).value();
  expect_valid(merged);
  EXPECT_EQ(merged.size(), 1u);
  EXPECT_NEAR(area(merged), 24, 1e-12);

  // EvenOdd makes a ring inside another a hole whatever the orientations
  for (bool reverse : {false, true}) {
    Polygon inner = rect(2, 2, 1, 1);
    if (reverse) inner = inner.reversed();
    PolygonSet s = polygon_union_all({PolygonSet({rect(0, 0, 5, 5)}), PolygonSet({inner})}, FillRule::EvenOdd).value();
    expect_valid(s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(area(s), 24, 1e-12);
  }
}

// A sweep that meets an inconsistency keeps what it built, but says so: the
// engine's flag is cleared and a warning is logged.
TEST(BooleanOps, InconsistencyIsReportedNotSilent) {
  test_support::CapturedLog log(log::LevelFilter::warn);

  Clipper clipper;
  clipper.add_paths({rect(0, 0, 1, 1)}, PathRole::Subject);
  (void)clipper.execute(ClipOp::Union, FillRule::NonZero);
  EXPECT_TRUE(clipper.succeeded());
  ClipEngine& e = clipper.engine();
  // two edges on the same side of no ring: close_ring cannot pair them
  e.edges.assign(2, ActiveEdge{});
  EXPECT_EQ(e.close_ring(0, 1, {0, 0}), kNone);
  EXPECT_FALSE(clipper.succeeded());

  // ...and the entry points' form of the result turns it into the failure
  auto result = clip_result(clipper, PolygonSet({rect(0, 0, 1, 1)}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text(), "degenerate input: the clip engine could not complete the sweep of these rings");

  const std::string text = log.text();
  EXPECT_NE(text.find("kolvo::geometry::clip"), std::string::npos) << text;
  EXPECT_NE(text.find("inconsistency"), std::string::npos) << text;
}

}  // namespace
}  // namespace kolvo::geometry
