#include "nest/search/depth_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nest/search/placement_tests.h"

namespace kolvo::nest {

double distance_to_ring(double px, double py, const Ring& ring) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % n];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0 ? ((px - a.x) * ex + (py - a.y) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = a.x + t * ex - px, dy = a.y + t * ey - py;
    best = std::fmin(best, dx * dx + dy * dy);
  }
  return std::sqrt(best);
}

Ring sampled_ring(const Ring& ring, double spacing) {
  if (!(spacing > 0) || !std::isfinite(spacing)) return ring;
  Ring out;
  const std::size_t n = ring.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point& a = ring[k];
    const Point& b = ring[(k + 1) % n];
    out.push_back(a);
    const double pieces = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / spacing - 1e-9);
    // Bounded: a NaN or a huge count adds nothing.
    if (!(pieces > 1 && pieces < 1e4)) continue;
    for (double t = 1; t < pieces; ++t) out.push_back({a.x + (b.x - a.x) * t / pieces, a.y + (b.y - a.y) * t / pieces});
  }
  return out;
}

std::vector<CornerRun> corner_runs(const Ring& ring, std::size_t length) {
  std::vector<CornerRun> runs;
  const std::size_t n = ring.size();
  if (n == 0 || length == 0) return runs;
  for (std::size_t begin = 0; begin < n; begin += length) {
    CornerRun run;
    run.begin = begin;
    run.end = std::min(n, begin + length);
    const Point& before = ring[(begin + n - 1) % n];
    run.bounds = {before.x, before.y, before.x, before.y};
    for (std::size_t k = begin; k < run.end; ++k) {
      run.bounds.min_x = std::fmin(run.bounds.min_x, ring[k].x);
      run.bounds.min_y = std::fmin(run.bounds.min_y, ring[k].y);
      run.bounds.max_x = std::fmax(run.bounds.max_x, ring[k].x);
      run.bounds.max_y = std::fmax(run.bounds.max_y, ring[k].y);
    }
    runs.push_back(run);
  }
  return runs;
}

DepthField DepthField::build(const Ring& ring, std::size_t across, std::size_t most) {
  return build(std::vector<Ring>{ring}, across, most);
}

DepthField DepthField::build(const std::vector<Ring>& rings, std::size_t across, std::size_t most) {
  DepthField f;
  Ring corners;
  bool too_few = rings.empty();
  for (const Ring& ring : rings) {
    corners.insert(corners.end(), ring.begin(), ring.end());
    too_few |= ring.size() < 3;
  }
  const Bounds b = ring_bounds(corners);
  const double w = b.max_x - b.min_x, h = b.max_y - b.min_y;
  const double shorter = std::fmin(w, h), longer = std::fmax(w, h);
  if (too_few || !(shorter > 0) || !std::isfinite(longer) || across == 0 || most == 0) {
    // Reads 0 everywhere: per_cell 0 puts every finite point on the first
    // sample, and a NaN reads past the grid, which the infinite error keeps
    // from proving anything.
    f.ring = kNoBox;
    f.error = std::numeric_limits<double>::infinity();
    f.columns = f.rows = 2;
    f.last_u = f.last_v = 1;
    f.depth.assign(4, 0.0f);
    return f;
  }
  f.ring = b;
  f.cell = std::fmax(shorter / static_cast<double>(across), longer / static_cast<double>(most));
  f.per_cell = 1 / f.cell;
  f.min_x = b.min_x - f.cell;
  f.min_y = b.min_y - f.cell;
  // Samples from one cell before the bounds to at least one cell past them.
  f.columns = static_cast<std::size_t>(std::ceil(w * f.per_cell - 1e-9)) + 3;
  f.rows = static_cast<std::size_t>(std::ceil(h * f.per_cell - 1e-9)) + 3;
  f.last_u = static_cast<double>(f.columns - 1);
  f.last_v = static_cast<double>(f.rows - 1);
  f.depth.resize(f.columns * f.rows);
  std::vector<EdgeBands> bands;
  for (const Ring& ring : rings) bands.push_back(EdgeBands::build(ring));
  double deepest = 0;
  for (std::size_t j = 0; j < f.rows; ++j) {
    const double y = f.min_y + static_cast<double>(j) * f.cell;
    for (std::size_t i = 0; i < f.columns; ++i) {
      const double x = f.min_x + static_cast<double>(i) * f.cell;
      double d = std::numeric_limits<double>::infinity();
      bool inside = false;
      for (std::size_t k = 0; k < rings.size(); ++k) {
        d = std::fmin(d, distance_to_ring(x, y, rings[k]));
        inside ^= point_in_bands(x, y, bands[k]);
      }
      const double signed_d = inside ? d : -d;
      f.depth[j * f.columns + i] = static_cast<float>(signed_d);
      deepest = std::fmax(deepest, d);
    }
  }
  // Half the cell's diagonal, with room for the samples' rounding to float.
  // A reading is the samples' bilinear mean, weights w_k at the cell's
  // corners c_k, and each sample is off the point's own distance by at most
  // |c_k - p|, so the reading is off by at most the sum of w_k |c_k - p|,
  // whose largest value over the cell is at its middle: half the diagonal.
  // A bound twice that proved fewer pairs of parts apart or overlapping and
  // sent them to the exact test.
  f.error = f.cell * std::sqrt(0.5) + 1e-6 * deepest;
  double step = 0;
  for (std::size_t j = 0; j < f.rows; ++j)
    for (std::size_t i = 0; i < f.columns; ++i) {
      const double d = f.depth[j * f.columns + i];
      if (i + 1 < f.columns) step = std::fmax(step, std::fabs(f.depth[j * f.columns + i + 1] - d));
      if (j + 1 < f.rows) step = std::fmax(step, std::fabs(f.depth[(j + 1) * f.columns + i] - d));
    }
  // With room for the rounding of the reading, whose differences of samples
  // are taken in float.
  f.steepest = step * f.per_cell * (1 + 1e-6);
  return f;
}

}  // namespace kolvo::nest
