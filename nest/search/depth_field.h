// How deep a point lies inside a closed ring, read bilinearly from the signed
// distance to the nearest edge (positive inside) sampled once at the corners of
// square cells over the ring's bounds and one cell beyond. A distance moves by
// at most the distance moved, so a reading in the grid is off by at most half
// the cell's diagonal (`error`, with room for rounding); past the grid it reads
// -(error + the larger distance to the bounds along x or y). So a reading r
// above `error` proves the point at least r - error deep, below -error at least
// -r - error outside. Cheap enough to price many trial positions, where the
// exact distance costs a pass over every edge. Millimetres, y up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nest/search/part_shape.h"

namespace kolvo::nest {

// To the ring's nearest edge; +inf for an empty ring.
double distance_to_ring(double px, double py, const Ring& ring);

struct DepthField {
  Bounds ring;          // the ring's bounds (the rings', for a region)
  double min_x = 0;     // the first sample
  double min_y = 0;
  double per_cell = 0;  // cells per mm: 1 / the cell side
  double cell = 0;
  double error = 0;     // the most a reading is off the true signed distance
  std::size_t columns = 0;  // samples per row
  std::size_t rows = 0;
  double last_u = 0;        // columns - 1 and rows - 1, converted once for `at`
  double last_v = 0;
  std::vector<float> depth;  // rows x columns, row 0 at min_y
  // The most a reading inside the grid changes per mm moved along x or y:
  // the largest step between neighbouring samples over the cell side.
  double steepest = 0;

  // A reading in the grid and how it goes on: linear along x and y inside its
  // cell, changing by at most `steepest` per mm up to the grid's edge.
  struct Slope {
    double value = 0;  // as `at` reads it
    bool in_grid = false;  // false: none of the rest is set
    double along_x = 0;  // change per mm moved along +x inside the cell
    double along_y = 0;
    // mm to the cell's sides and to the grid's edges, towards +x, -x, +y, -y
    std::array<double, 4> to_side{};
    std::array<double, 4> to_edge{};
  };
  Slope slope_at(double x, double y) const {
    Slope r;
    const double u = (x - min_x) * per_cell, v = (y - min_y) * per_cell;
    if (!(u >= 0 && v >= 0 && u < last_u && v < last_v)) {
      r.value = at(x, y);
      return r;
    }
    // As `at` reads it, to the last bit.
    const std::int64_t i = static_cast<std::int64_t>(u), j = static_cast<std::int64_t>(v);
    const double fu = u - static_cast<double>(i), fv = v - static_cast<double>(j);
    const float* row = depth.data() + static_cast<std::size_t>(j) * columns + static_cast<std::size_t>(i);
    const double low = row[0] + fu * (row[1] - row[0]);
    const double high = row[columns] + fu * (row[columns + 1] - row[columns]);
    r.value = low + fv * (high - low);
    r.in_grid = true;
    r.along_x = ((1 - fv) * (row[1] - row[0]) + fv * (row[columns + 1] - row[columns])) * per_cell;
    r.along_y = (high - low) * per_cell;
    r.to_side = {(1 - fu) * cell, fu * cell, (1 - fv) * cell, fv * cell};
    r.to_edge = {(last_u - u) * cell, u * cell, (last_v - v) * cell, v * cell};
    return r;
  }

  // The field of the ring: square cells, about `across` of them over the
  // shorter side of its bounds and at most `most` along either side. A ring
  // without area gives a field that reads 0 everywhere (proving nothing).
  static DepthField build(const Ring& ring, std::size_t across, std::size_t most);
  // The same over a region of several rings that do not cross (outer rings
  // and their holes, either way round): a point is inside when an odd count
  // of the rings holds it, and its distance is to the nearest edge of any.
  static DepthField build(const std::vector<Ring>& rings, std::size_t across, std::size_t most);

  [[gnu::always_inline]] inline double at(double x, double y) const {
    const double u = (x - min_x) * per_cell, v = (y - min_y) * per_cell;
    // Written so that NaN falls outside.
    if (!(u >= 0 && v >= 0 && u < last_u && v < last_v)) {
      const double gap = std::max(std::max(ring.min_x - x, x - ring.max_x), std::max(ring.min_y - y, y - ring.max_y));
      return -(error + gap);
    }
    // Signed conversions: u and v lie in [0, columns - 1) and [0, rows - 1)
    // here, where they truncate alike, and the unsigned ones take a branch.
    const std::int64_t i = static_cast<std::int64_t>(u), j = static_cast<std::int64_t>(v);
    const double fu = u - static_cast<double>(i), fv = v - static_cast<double>(j);
    const float* row = depth.data() + static_cast<std::size_t>(j) * columns + static_cast<std::size_t>(i);
    const double low = row[0] + fu * (row[1] - row[0]);
    const double high = row[columns] + fu * (row[columns + 1] - row[columns]);
    return low + fv * (high - low);
  }
};

// A run of a ring's consecutive corners, its bounds taking in the corner before
// it too, so they hold every edge into the run: a run whose bounds keep clear
// of a shape has nothing of it near.
struct CornerRun {
  Bounds bounds;
  std::size_t begin = 0;  // the run's corners: [begin, end)
  std::size_t end = 0;
};
// The corners with points added evenly along each edge so no two consecutive
// stand further apart than `spacing` (one not positive and finite adds none).
Ring sampled_ring(const Ring& ring, double spacing);

// Runs of `length` corners (the last run may be shorter); none for an empty ring.
std::vector<CornerRun> corner_runs(const Ring& ring, std::size_t length);

}  // namespace kolvo::nest
