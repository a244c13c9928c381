#include "mark/glyph_pen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/fitted_path.h"

namespace kolvo::mark {
namespace {

using geometry::midpoint;
using geometry::norm2;
using geometry::Point;

constexpr int kMaxDepth = 9;

// Where on the chord p0 + t (chord) the control point projects, clamped to [0, 1].
double chord_parameter(Point control, Point p0, Point chord, double chord_squared) {
  if (!(chord_squared > 0.0)) return 0.0;
  return std::clamp(geometry::dot(control - p0, chord) / chord_squared, 0.0, 1.0);
}

bool same_bits(std::pair<float, float> a, std::pair<float, float> b) {
  return std::bit_cast<std::uint32_t>(a.first) == std::bit_cast<std::uint32_t>(b.first) &&
         std::bit_cast<std::uint32_t>(a.second) == std::bit_cast<std::uint32_t>(b.second);
}

}  // namespace

Point FlattenPen::place(float x, float y) const {
  return {origin_x_ + scale_ * static_cast<double>(x), origin_y_ + scale_ * static_cast<double>(y)};
}

void FlattenPen::move_to(float x, float y) {
  if (!open_.empty()) finished_.push_back(std::move(open_));
  open_.clear();
  const Point p = place(x, y);
  open_.push_back(p);
  current_ = p;
  start_ = std::pair{x, y};
  last_ = std::pair{x, y};
}

void FlattenPen::line_to(float x, float y) {
  const Point p = place(x, y);
  open_.push_back(p);
  current_ = p;
  last_ = std::pair{x, y};
}

void FlattenPen::quad_to(float cx, float cy, float x, float y) {
  const Point end = place(x, y);
  if (current_) flatten_quad(*current_, place(cx, cy), end, 0);
  current_ = end;
  last_ = std::pair{x, y};
}

void FlattenPen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const Point end = place(x, y);
  if (current_) flatten_cubic(*current_, place(c1x, c1y), place(c2x, c2y), end, 0);
  current_ = end;
  last_ = std::pair{x, y};
}

void FlattenPen::close() {
  if (!open_.empty()) {
    const bool back_at_start = start_ && last_ && same_bits(*start_, *last_);
    if (!back_at_start) open_.push_back(open_.front());
    finished_.push_back(std::move(open_));
    open_.clear();
  }
  current_.reset();
  start_.reset();
  last_.reset();
}

void FlattenPen::finish() {
  if (!open_.empty()) finished_.push_back(std::move(open_));
  open_.clear();
}

// The first half is flattened recursively and the second half by the loop, so
// the recursion depth is bounded by the halving limit.
void FlattenPen::flatten_quad(Point p0, Point p1, Point p2, int depth) {
  while (depth <= kMaxDepth) {
    const Point chord = p2 - p0;
    const double length = norm2(chord);
    const double t = chord_parameter(p1, p0, chord, length);
    if (squared_flatness_ > norm2(p1 - (p0 + chord * t))) break;
    const Point a = midpoint(p0, p1);
    const Point b = midpoint(p1, p2);
    const Point m = midpoint(a, b);
    flatten_quad(p0, a, m, depth + 1);
    p0 = m;
    p1 = b;
    ++depth;
  }
  open_.push_back(p2);
}

void FlattenPen::flatten_cubic(Point p0, Point p1, Point p2, Point p3, int depth) {
  while (true) {
    const Point chord = p3 - p0;
    const double length = norm2(chord);
    const double u = chord_parameter(p1, p0, chord, length);
    const double v = chord_parameter(p2, p0, chord, length);
    if (depth > kMaxDepth) break;
    const double e1 = norm2(p1 - (p0 + chord * u));
    const double e2 = norm2(p2 - (p0 + chord * v));
    // A NaN deviation is ignored; both NaN leaves nothing to compare against.
    double worst = std::isnan(e1) ? e2 : (std::isnan(e2) ? e1 : std::max(e1, e2));
    if (std::isnan(worst) || squared_flatness_ > worst) break;
    const Point a = midpoint(p0, p1);
    const Point b = midpoint(p1, p2);
    const Point c = midpoint(p2, p3);
    const Point e = midpoint(a, b);
    const Point f = midpoint(b, c);
    const Point m = midpoint(e, f);
    flatten_cubic(p0, a, e, m, depth + 1);
    p0 = m;
    p1 = f;
    p2 = c;
    ++depth;
  }
  open_.push_back(p3);
}

void ExtentPen::see(float y) {
  if (seen_) {
    if (!std::isnan(y)) {
      smallest_ = std::min(smallest_, y);
      largest_ = std::max(largest_, y);
    }
  } else {
    smallest_ = y;
    largest_ = y;
  }
  seen_ = true;
}

void ExtentPen::move_to(float /*x*/, float y) { see(y); }
void ExtentPen::line_to(float /*x*/, float y) { see(y); }
void ExtentPen::quad_to(float /*cx*/, float cy, float /*x*/, float y) {
  see(cy);
  see(y);
}
void ExtentPen::curve_to(float /*c1x*/, float c1y, float /*c2x*/, float c2y, float /*x*/, float y) {
  see(c1y);
  see(c2y);
  see(y);
}

Result<std::vector<geometry::Polygon>> contours_to_polygons(const std::vector<Contour>& contours, double tolerance) {
  std::vector<geometry::Polygon> polygons;
  for (const Contour& contour : contours) {
    if (contour.size() < 3) continue;
    auto fitted = geometry::fit_polygon(contour, tolerance);
    if (!fitted) {
      // A contour the fit folds into one point lies within the tolerance of
      // it everywhere (a letter's dot or serif on small lettering): at this
      // size it engraves nothing, so it goes as the shorter ones do.
      auto folded = geometry::fit_path(contour, tolerance, true);
      if (folded && folded->vertices.size() < 2) continue;
      return fail(fitted.error().text());
    }
    polygons.push_back(std::move(fitted).value());
  }
  return polygons;
}

}  // namespace kolvo::mark
