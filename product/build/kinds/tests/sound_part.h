// The independent check of built pieces for the box-insert kinds: every ring
// closed, counter-clockwise, finite, without zero-length edges and valid to
// Boost.Geometry; every hole inside the outline and clear of the others. Also
// the centre and size of each hole, for slot positions.
#pragma once

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "product/part/part_geometry.h"

namespace kolvo::product::testing {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise rings

// Straight-edged rings only: the box-insert pieces have no arcs except the
// rounded tab corners, which are checked through their vertices.
inline BPolygon to_boost(const geometry::Polygon& p) {
  BPolygon b;
  for (const geometry::Point& v : p.vertices()) b.outer().push_back(BPoint(v.x, v.y));
  b.outer().push_back(b.outer().front());
  return b;
}

inline void expect_sound_ring(const geometry::Polygon& p, const std::string& where) {
  ASSERT_GE(p.size(), 3u) << where;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const geometry::Point a = p.vertices()[i];
    const geometry::Point c = p.vertices()[(i + 1) % p.size()];
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << where << " vertex " << i;
    EXPECT_GT(std::hypot(c.x - a.x, c.y - a.y), 1e-9) << where << " zero-length edge " << i;
  }
  EXPECT_GT(p.signed_area(), 0) << where << " runs clockwise";
  std::string reason;
  EXPECT_TRUE(bg::is_valid(to_boost(p), reason)) << where << ": " << reason;
}

inline void expect_sound_part(const PartGeometry& part, const std::string& where) {
  expect_sound_ring(part.outline, where + " outline");
  const BPolygon outline = to_boost(part.outline);
  for (std::size_t i = 0; i < part.holes.size(); ++i) {
    const std::string hole = where + " hole " + std::to_string(i);
    expect_sound_ring(part.holes[i], hole);
    EXPECT_TRUE(bg::within(to_boost(part.holes[i]), outline)) << hole << " leaves the outline";
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(bg::intersects(to_boost(part.holes[i]), to_boost(part.holes[j])))
          << hole << " meets hole " << j;
    }
  }
}

// A hole's bounds: centre x, centre y, width, height.
struct HoleBox {
  double x, y, w, h;
};

inline std::vector<HoleBox> hole_boxes(const PartGeometry& part) {
  std::vector<HoleBox> boxes;
  for (const geometry::Polygon& hole : part.holes) {
    const geometry::Rect& b = hole.bounds();
    boxes.push_back({(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2, b.max_x - b.min_x, b.max_y - b.min_y});
  }
  return boxes;
}

inline void expect_holes(const PartGeometry& part, const std::vector<HoleBox>& expected, const std::string& where) {
  const std::vector<HoleBox> got = hole_boxes(part);
  ASSERT_EQ(got.size(), expected.size()) << where;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].w, expected[i].w, 1e-9) << where << " hole " << i;
    EXPECT_NEAR(got[i].h, expected[i].h, 1e-9) << where << " hole " << i;
  }
}

}  // namespace kolvo::product::testing
