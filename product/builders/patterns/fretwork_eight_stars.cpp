/*
 * Lays eight-pointed stars on a square lattice in a checkerboard, with small diamonds on the sites
 * between them when there is room. The star radius comes from fitting whole columns into the
 * width, and the lattice step and row count follow from it. Shapes that miss the field are dropped
 * before the fitting, which may split or discard the others.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/point.h"
#include "geometry/polygon_set.h"
#include "mark/shapes.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// How far back from a sharp star tip a fillet of radius 1 stands (1 / sin α − 1).
constexpr double kTipSetBack = 1.9845534648485277;

// The star of radius r about (x, y): tips at even vertices rounded by `corner`
// (cut back to fit), inner corners sharp.
Result<Polygon> eight_star(double x, double y, double r, double corner) {
  std::array<Point, 16> points;
  for (int v = 0; v < 16; ++v) {
    const double angle = v * std::numbers::pi / 8;
    // Inner corners at half the radius make half the tip angle about 19.6 degrees, the angle
    // behind kTipSetBack, so the two must change together.
    const double d = v % 2 == 0 ? r : r / 2;
    points[v] = {x + d * std::cos(angle), y + d * std::sin(angle)};
  }
  if (!(corner > 0)) return from_geometry(Polygon::create(std::vector<Point>(points.begin(), points.end())));
  std::array<double, 16> radii{};
  for (int v = 0; v < 16; v += 2) {
    // Adding 15 modulo 16 gives the vertex before v, so vertex 0 looks back to 15. The odd entries
    // stay 0, which keeps the inner corners sharp.
    radii[v] = corner_radius_limit(points[(v + 15) % 16], points[v], points[(v + 1) % 16], corner);
  }
  return mark::rounded_polygon(points, radii);
}

}  // namespace

Result<std::vector<Polygon>> trace_eight_stars(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  std::vector<Polygon> shapes;
  // An unbounded width would keep adding star columns for ever.
  if (!std::isfinite(w)) return shapes;
  const double s = max_ignoring_nan(f.corner, f.min_hole / 2);
  const double least = max_ignoring_nan(2 * (1.6 * s + kTipSetBack * s), (w / 3 - f.web) * 0.5);
  // The radius at which c lattice steps plus one star diameter equal the width. For width 100 and
  // web 2, c = 2 gives 20.12 and a step of 29.88: two steps and 40.25 make 100.
  auto column_fit = [&](double c) { return (w - c * f.web / kSqrt2) / (c * kSqrt2 + 2); };
  // Counts steps between columns, so e = 2 means three columns. If not even one step fits, e stays
  // 0 and the radius may be raised to the least allowed.
  double e = 0;
  while (column_fit(e + 1) >= least) e += 1;
  const double r = max_ignoring_nan(least, column_fit(e));
  // Diagonal neighbours are web + 2r apart, so their facing tips leave one web between them.
  const double p = (f.web + 2 * r) / kSqrt2;
  const std::int64_t rows =
      std::max<std::int64_t>(static_cast<std::int64_t>(sat_i32(std::floor((h - 2 * r) / p))) + 1, 1);
  KOLVO_TRY(const PolygonSet region, f.clip ? inset_rect_region(field_rect_of(f), f.web) : rect_region(field_rect_of(f)));
  const double first_y = midpoint(f.y0, f.y1) - p * static_cast<double>(rows - 1) / 2;
  const double first_x = midpoint(f.x0, f.x1) - p * e / 2;
  // Half-diagonal of a diamond whose points stop one web short of the star tips beside it. In the
  // example above this is 29.88 - 20.12 - 2, about 7.75. Diamonds narrower than 1.5 min_hole are
  // left out by setting d to 0.
  const double room = p - r - f.web;
  const double d = 1.5 * f.min_hole <= 2 * room ? room : 0.0;
  const std::int64_t columns = static_cast<std::int64_t>(e);
  for (std::int64_t j = -1; j <= rows; ++j) {
    for (std::int64_t i = -1; i <= columns + 1; ++i) {
      const double x = first_x + p * static_cast<double>(i);
      const double y = first_y + p * static_cast<double>(j);
      const bool diamond_site = (i + j) % 2 != 0;
      if (diamond_site && !(d > 0)) continue;
      const Point diamond[] = {{x + d, y}, {x, y + d}, {x - d, y}, {x, y - d}};
      KOLVO_TRY(const Polygon shape,
                diamond_site ? rounded_polygon_clamped(diamond, f.corner) : eight_star(x, y, r, f.corner));
      // The true bounds are used because stars and diamonds differ in size.
      const geometry::Rect& b = shape.bounds();
      if (!(b.min_x <= f.x1 && b.max_x >= f.x0 && b.min_y <= f.y1 && b.max_y >= f.y0)) continue;
      KOLVO_TRY(std::vector<Polygon> pieces, fit_shape_keep_large(shape, region, f.clip, 0.3));
      for (Polygon& piece : pieces) shapes.push_back(std::move(piece));
    }
  }
  return shapes;
}

}  // namespace kolvo::product
