/*
 * Fills a field with whole circles in two ways, neither of which reads `clip`. The starfield
 * throws random circles and keeps those clear of the ones already placed. The halftone computes a
 * hexagonal grid from the field's width, then enlarges the dots row by row downwards.
 */
#include <array>
#include <cmath>
#include <cstdint>

#include "product/builders/patterns/fretwork_random.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Polygon;

Result<std::vector<Polygon>> trace_starfield(const FretworkField& f) {
  constexpr std::array<double, 4> kSizes{0.55, 0.75, 1.0, 1.3};  // multiples of minHole
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  const double gap = max_ignoring_nan(f.web, f.min_hole);
  FretworkRandom random(kStarfieldState);
  std::vector<std::array<double, 3>> stars;
  int attempts = 0, misses = 0;
  while (attempts <= 3999 && misses < 600) {
    const double r = f.min_hole * kSizes[random.next(2)];
    ++attempts;
    // A star too big for the field counts as a miss and draws no position. The order of draws is
    // part of the result: changing it moves the later stars.
    if (w - 2 * r < 0 || h - 2 * r < 0) {
      ++misses;
      continue;
    }
    const double u = random.unit();
    const double v = random.unit();
    const double x = f.x0 + r + u * (w - 2 * r);
    const double y = f.y0 + r + v * (h - 2 * r);
    bool crowded = false;
    for (const auto& [px, py, pr] : stars) {
      if (std::hypot(px - x, py - y) < r + pr + gap) {
        crowded = true;
        break;
      }
    }
    if (crowded) {
      ++misses;
    } else {
      stars.push_back({x, y, r});
      // Only misses in a row count towards 600; the cap on attempts ends the loop regardless.
      misses = 0;
    }
  }
  return circles_from_triples(stars);
}

Result<std::vector<Polygon>> trace_halftone(const FretworkField& f) {
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  std::vector<Polygon> dots;
  // An unbounded width would keep adding columns for ever.
  if (!std::isfinite(w)) return dots;
  const double r0 = max_ignoring_nan(f.min_hole / 2, f.corner);
  double c = 0;
  while (1.8 * r0 <= (w - f.web * (c + 3)) / (2 * (c + 2))) c += 1;
  // The loop tests c + 2 columns, so k is the largest count whose dots can reach a radius of
  // 1.8·r0, or 1 if none can. With w 100, web 2 and r0 2.5, eight columns allow 5.125 but nine
  // only 4.44, below 4.5, so k is 8.
  const double k = c + 1;
  const double big = min_ignoring_nan(2.5 * r0, (w - f.web * (c + 2)) / (2 * k));
  if (r0 > big) return dots;
  const double free_height = h - 2 * (f.web + big);
  if (!(free_height >= 0)) return dots;
  const double pitch = f.web + 2 * big;
  const double row_pitch = pitch * 0.8660254037844386;
  const std::int64_t gaps = sat_i32(std::floor(free_height / row_pitch));
  const double first_x = midpoint(f.x0, f.x1) - c * pitch / 2;
  // Height left over by whole row gaps is split evenly above and below the rows.
  const double top = f.y1 - f.web - big - (free_height - row_pitch * static_cast<double>(gaps)) / 2;
  const std::int64_t columns = static_cast<std::int64_t>(k);
  for (std::int64_t j = 0; j <= gaps; ++j) {
    const double t = gaps >= 1 ? static_cast<double>(j) / static_cast<double>(gaps) : 1.0;
    const double radius = r0 + (big - r0) * t;
    // A shifted row has one dot fewer, which keeps it inside the width; a single column cannot
    // give one up, so it stays unshifted.
    const bool shifted = j % 2 == 1 && columns >= 2;
    const std::int64_t count = shifted ? columns - 1 : columns;
    const double x = first_x + (shifted ? pitch / 2 : 0.0);
    const double y = top - row_pitch * static_cast<double>(j);
    for (std::int64_t i = 0; i < count; ++i) {
      KOLVO_TRY(Polygon dot, from_geometry(Polygon::circle(x + pitch * static_cast<double>(i), y, radius)));
      dots.push_back(std::move(dot));
    }
  }
  return dots;
}

}  // namespace kolvo::product
