// The pens a font reader draws glyph outlines into, and the step that turns a
// drawn glyph into polygons. Reader coordinates are f32 font units, y up;
// contour points are f64 output units (font units times scale, plus an origin).
//
// FlattenPen halves curves until every control point lies within half the
// tolerance of its chord (at most ten halvings, so 1024 segments a curve).
// ExtentPen records only the smallest and largest y, control points included.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::mark {

using Contour = std::vector<geometry::Point>;

class FlattenPen {
 public:
  // `squared_flatness` is (tolerance / 2)^2 in output units squared.
  FlattenPen(double scale, double origin_x, double origin_y, double squared_flatness)
      : scale_(scale), origin_x_(origin_x), origin_y_(origin_y), squared_flatness_(squared_flatness) {}

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Closes the open contour, repeating its first point unless the last point
  // given equals the start point bit for bit.
  void close();

  // A contour still open is moved, unchanged, to the finished ones.
  void finish();

  const std::vector<Contour>& contours() const { return finished_; }
  std::vector<Contour> take_contours() && { return std::move(finished_); }
  const Contour& open_contour() const { return open_; }
  const std::optional<geometry::Point>& current_point() const { return current_; }

 private:
  geometry::Point place(float x, float y) const;
  void flatten_quad(geometry::Point p0, geometry::Point p1, geometry::Point p2, int depth);
  void flatten_cubic(geometry::Point p0, geometry::Point p1, geometry::Point p2, geometry::Point p3, int depth);

  std::optional<geometry::Point> current_;
  std::vector<Contour> finished_;
  Contour open_;
  double scale_;
  double origin_x_;
  double origin_y_;
  double squared_flatness_;
  std::optional<std::pair<float, float>> start_;
  std::optional<std::pair<float, float>> last_;
};

class ExtentPen {
 public:
  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close() {}

  bool seen() const { return seen_; }
  float smallest_y() const { return smallest_; }
  float largest_y() const { return largest_; }

 private:
  void see(float y);

  bool seen_ = false;
  float smallest_ = 0.0F;
  float largest_ = 0.0F;
};

// Each contour fitted with lines and arcs (geometry::fit_polygon); contours of
// under three points, or that the fit folds into one point, are dropped. The
// first other fitting failure is the result, with the fitting's own sentence.
Result<std::vector<geometry::Polygon>> contours_to_polygons(const std::vector<Contour>& contours, double tolerance);

}  // namespace kolvo::mark
