/*
 * Traces two styles straight from the field's measurements, without random draws or clipping. One
 * stands a row of towers on a common base, tallest in the middle; the other stacks bent bands
 * downward from the top edge. Both keep one web clear of the field's edges, size their shapes from
 * min_hole, and return an empty list when the field is too small.
 */
#include <cmath>
#include <cstdlib>

#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;

Result<std::vector<Polygon>> trace_skyline(const FretworkField& f) {
  const double w = f.x1 - f.x0;
  const double wi = w - 2 * f.web, hi = (f.y1 - f.y0) - 2 * f.web;
  std::vector<Polygon> towers;
  if (2 * f.min_hole > hi) return towers;
  const double pitch = max_ignoring_nan(w * 0.1111111111111111, 1.3 * f.min_hole);
  // n towers need n pitches and n - 1 webs. With w = 90, web = 2 and min_hole = 3, 88 / 12 gives
  // 7, and the towers then widen to 74 / 7 = 10.57 to fill the row.
  std::int64_t n = sat_i32(std::floor((f.web + wi) / (f.web + pitch)));
  n = n + (n % 2) - 1;  // an even count loses one (std's % keeps the sign)
  if (n < 1) return towers;
  const std::int64_t m = (n - 1) / 2;
  const double tw = (wi - f.web * static_cast<double>(n - 1)) / static_cast<double>(n);
  const double base = f.y0 + f.web;
  const double e = tw / 6;
  for (std::int64_t i = 0; i < n; ++i) {
    // Heights fall from hi at the middle to half of it at both ends; a lone tower has m = 0 and
    // must avoid the division.
    const double height =
        m > 0 ? hi * (1 - 0.5 * static_cast<double>(std::llabs(i - m)) / static_cast<double>(m)) : hi;
    const double left = f.x0 + f.web + static_cast<double>(i) * (tw + f.web);
    const double right = left + tw;
    const double top = base + height;
    const double step = top - 0.12 * hi;
    std::vector<Point> outline;
    // The shoulders are cut only if the narrowed top, two thirds of tw, and the part below the
    // step both stay wide enough.
    if (tw - 2 * e >= 1.2 * f.min_hole && step - base >= 2 * f.min_hole) {
      outline = {{left, base},      {right, base}, {right, step},    {right - e, step},
                 {right - e, top},  {left + e, top}, {left + e, step}, {left, step}};
    } else {
      outline = {{left, base}, {right, base}, {right, top}, {left, top}};
    }
    KOLVO_TRY(Polygon tower, rounded_polygon_clamped(outline, f.corner));
    towers.push_back(std::move(tower));
  }
  return towers;
}

Result<std::vector<Polygon>> trace_chevrons(const FretworkField& f) {
  const double xl = f.x0 + f.web, xr = f.x1 - f.web, xm = midpoint(f.x0, f.x1);
  std::vector<Polygon> bands;
  if (2 * f.min_hole > xr - xl) return bands;
  const double t = max_ignoring_nan(1.2 * f.min_hole, f.web);
  // Arms slope at 30°, so a thickness t across the band is t / cos 30° vertically: 6 becomes 6.93.
  // The pitch scales web the same way.
  const double tv = t / 0.8660254037844387;
  const double pitch = (f.web + t) / 0.8660254037844387;
  for (double apex = f.y1 - f.web;; apex -= pitch) {
    const double tip = apex - (xr - xm) * 0.5773502691896257;
    // The ends' lower corners are the band's lowest points, so testing them is enough; the
    // negation also ends the loop on NaN.
    if (!(f.y0 + f.web <= tip - tv)) break;
    const std::vector<Point> band{{xl, tip - tv}, {xm, apex - tv}, {xr, tip - tv}, {xr, tip}, {xm, apex}, {xl, tip}};
    KOLVO_TRY(Polygon shape, rounded_polygon_clamped(band, f.corner));
    bands.push_back(std::move(shape));
  }
  return bands;
}

}  // namespace kolvo::product
