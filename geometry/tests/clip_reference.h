// Independent references for the clip engine's tests: Clipper 1 (integer
// arithmetic, every fill rule, self-crossing input) and Boost.Geometry (valid
// simple input only), and a validity check of a result through Boost's
// `is_valid` with each hole given to the outer ring that covers it.
#pragma once

#include <boost/geometry.hpp>  // NOLINT
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/clipper.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/tests/clip_checks.h"

namespace kolvo::geometry::testing {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, true>;  // counter-clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;

// Clipper 1 works on 64-bit integers. The scale is a power of two that puts the
// largest coordinate near 2^50, so rounding to the grid moves a vertex by about
// 1e-15 of the input's extent and the reference area keeps far more than 1e-9
// relative accuracy.
class ClipperReference {
 public:
  explicit ClipperReference(double max_abs) {
    scale_ = std::ldexp(1.0, 50 - std::max(0, std::ilogb(std::max(max_abs, 1e-300)) + 1));
  }

  double area(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip_rings, ClipOp op,
              FillRule fill) const {
    ClipperLib::Clipper c;
    ClipperLib::Paths s = paths(subject);
    ClipperLib::Paths k = paths(clip_rings);
    c.AddPaths(s, ClipperLib::ptSubject, true);
    c.AddPaths(k, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    const auto ft = static_cast<ClipperLib::PolyFillType>(fill_type(fill));
    c.Execute(clip_type(op), out, ft, ft);
    double a = 0.0;
    for (const auto& p : out) a += ClipperLib::Area(p);
    return a / scale_ / scale_;
  }

 private:
  static ClipperLib::ClipType clip_type(ClipOp op) {
    switch (op) {
      case ClipOp::Union:
        return ClipperLib::ctUnion;
      case ClipOp::Intersection:
        return ClipperLib::ctIntersection;
      case ClipOp::Difference:
        return ClipperLib::ctDifference;
      case ClipOp::Xor:
        return ClipperLib::ctXor;
    }
    return ClipperLib::ctUnion;
  }
  static int fill_type(FillRule f) {
    switch (f) {
      case FillRule::EvenOdd:
        return ClipperLib::pftEvenOdd;
      case FillRule::NonZero:
        return ClipperLib::pftNonZero;
      case FillRule::Positive:
        return ClipperLib::pftPositive;
      case FillRule::Negative:
        return ClipperLib::pftNegative;
    }
    return ClipperLib::pftNonZero;
  }
  ClipperLib::Paths paths(const std::vector<Polygon>& rings) const {
    ClipperLib::Paths out;
    for (const Polygon& p : rings) {
      ClipperLib::Path path;
      for (const Point& v : flatten(p, 0.002)) {
        path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(v.x * scale_)),
                                            static_cast<ClipperLib::cInt>(std::llround(v.y * scale_))));
      }
      out.push_back(std::move(path));
    }
    return out;
  }
  double scale_ = 1.0;
};

inline BPolygon to_boost(const Polygon& p) {
  BPolygon out;
  for (const Point& v : flatten(p, 0.002)) out.outer().push_back(BPoint(v.x, v.y));
  out.outer().push_back(out.outer().front());
  bg::correct(out);
  return out;
}

inline double boost_area(const BMulti& a, const BMulti& b, ClipOp op) {
  BMulti out;
  switch (op) {
    case ClipOp::Union:
      bg::union_(a, b, out);
      break;
    case ClipOp::Intersection:
      bg::intersection(a, b, out);
      break;
    case ClipOp::Difference:
      bg::difference(a, b, out);
      break;
    case ClipOp::Xor:
      bg::sym_difference(a, b, out);
      break;
  }
  return bg::area(out);
}

// Empty when the result is a valid multipolygon in Boost's sense (no ring
// crossing or overlapping another or itself, every hole inside an outer ring,
// outer rings meeting only at points); otherwise what is wrong.
inline std::string result_problem(const PolygonSet& set) {
  std::vector<BPolygon> outers;
  std::vector<BPolygon> holes;
  for (const Polygon& p : set.polygons()) {
    BPolygon b;
    for (const Point& v : flatten(p, 0.002)) b.outer().push_back(BPoint(v.x, v.y));
    b.outer().push_back(b.outer().front());
    if (p.signed_area() > 0) {
      outers.push_back(std::move(b));
    } else {
      bg::correct(b);
      holes.push_back(std::move(b));
    }
  }
  std::vector<std::size_t> order(outers.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return bg::area(outers[a]) < bg::area(outers[b]); });
  std::vector<BPolygon> with_holes = outers;
  for (std::size_t h = 0; h < holes.size(); ++h) {
    bool placed = false;
    for (std::size_t i : order) {
      if (bg::covered_by(holes[h], outers[i])) {
        BPolygon::ring_type r = holes[h].outer();
        std::reverse(r.begin(), r.end());
        with_holes[i].inners().push_back(std::move(r));
        placed = true;
        break;
      }
    }
    if (!placed) return "hole " + std::to_string(h) + " lies in no outer ring";
  }
  BMulti multi;
  for (BPolygon& p : with_holes) multi.push_back(std::move(p));
  std::string message;
  if (!bg::is_valid(multi, message)) return "invalid result: " + message;
  return {};
}

}  // namespace kolvo::geometry::testing
