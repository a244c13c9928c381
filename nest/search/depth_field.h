// How deep a point lies inside a closed ring, read from a grid prepared once:
// the signed distance to the ring's nearest edge (positive inside, negative
// outside) sampled at the corners of square cells over the ring's bounds and
// one cell beyond, read between samples bilinearly. A distance moves by at
// most the distance moved, so a reading inside the grid is off by at most
// half the cell's diagonal (`error`, with room for the samples' rounding;
// depth_field.cpp gives the bound's reason); past the
// grid the reading is -(error + the distance to the ring's bounds along x or
// y, the larger). Either way a reading r above `error` proves the point
// inside, at least r - error deep, and one below -error proves it outside, at
// least -r - error away. Cheap enough to price many trial positions of
// overlapping parts, where the exact distance costs a pass over every edge.
// Millimetres, y up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nest/search/part_shape.h"

namespace kolvo::nest {

// The distance from (px, py) to the nearest edge of the closed ring; +inf
// for an empty ring.
double distance_to_ring(double px, double py, const Ring& ring);

struct DepthField {
  Bounds ring;          // the ring's bounds
  double min_x = 0;     // the first sample
  double min_y = 0;
  double per_cell = 0;  // cells per mm: 1 / the cell side
  double cell = 0;      // the cell side
  double error = 0;     // the most a reading is off the true signed distance
  std::size_t columns = 0;  // samples per row
  std::size_t rows = 0;     // rows of samples
  double last_u = 0;        // columns - 1 and rows - 1, converted once for `at`
  double last_v = 0;
  std::vector<float> depth;  // rows x columns, row 0 at min_y

  // The field of the ring: square cells, about `across` of them over the
  // shorter side of its bounds and at most `most` along either side. A ring
  // without area gives a field that reads 0 everywhere (proving nothing).
  static DepthField build(const Ring& ring, std::size_t across, std::size_t most);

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

// A ring's corners in runs of consecutive ones, each with the bounds of its
// corners and the corner before it, so that the bounds hold every edge into
// the run's corners: a run whose bounds keep clear of a shape has nothing of
// it near.
struct CornerRun {
  Bounds bounds;
  std::size_t begin = 0;  // the run's corners: [begin, end)
  std::size_t end = 0;
};
// The ring's corners with points added along each edge, evenly, so that no
// two consecutive points stand further apart than `spacing` (a spacing that
// is not positive and finite adds none).
Ring sampled_ring(const Ring& ring, double spacing);

// Runs of `length` corners (the last run may be shorter); none for an empty ring.
std::vector<CornerRun> corner_runs(const Ring& ring, std::size_t length);

}  // namespace kolvo::nest
