/*
 * Fills a field with circuit-like cut-outs: round pads and traces on a regular grid. The sizes
 * follow from the field's web, corner and smallest hole, and they fix the grid's margin and pitch.
 * Four passes then share the grid's occupancy and one random generator, so swapping or skipping a
 * pass changes the shapes that come after it. A field too small for the grid gives an empty list,
 * not a failure.
 */
#include <cmath>
#include <cstdint>
#include <optional>

#include "geometry/rect.h"
#include "product/builders/patterns/fretwork_cells.h"
#include "product/builders/patterns/fretwork_random.h"
#include "product/builders/patterns/fretwork_tracers.h"
#include "product/builders/patterns/pattern_numbers.h"

namespace kolvo::product {

using geometry::Polygon;

namespace {

struct CircuitSizes {
  double trace_width = 0.0;
  double pad_radius = 0.0;
  double margin = 0.0;
};

CircuitSizes circuit_sizes(const FretworkField& f) {
  const double tw = 1.15 * max_ignoring_nan(2 * f.corner, f.min_hole);
  const double pr = tw * 1.6 * 0.5;
  return {tw, pr, f.web + pr};
}

Status append_trace(std::vector<Polygon>& out, CircuitGrid& grid, std::int32_t lane, std::int32_t step,
                    FretworkRandom& random, const CircuitSizes& sizes) {
  KOLVO_TRY(std::optional<Polygon> trace,
            circuit_trace(grid, lane, step, random, sizes.trace_width, sizes.pad_radius));
  if (trace) out.push_back(std::move(*trace));
  return {};
}

}  // namespace

std::optional<CircuitGrid> circuit_grid(const FretworkField& f) {
  const CircuitSizes sizes = circuit_sizes(f);
  const double e = sizes.margin;
  if (f.x1 - f.x0 <= 2 * e || f.y1 - f.y0 <= 2 * e) return std::nullopt;
  auto box = geometry::Rect::create(f.x0 + e, f.y0 + e, f.x1 - e, f.y1 - e);
  if (!box) return std::nullopt;
  // Lanes lie two pitches apart, which is web plus one pad diameter, so end pads side by side in
  // neighbouring lanes leave exactly one web. With web 2 and radius 1.84 the pitch is 2.84.
  const double pitch = midpoint(f.web, 2 * sizes.pad_radius);
  const double across_x = box->max_x - box->min_x, across_y = box->max_y - box->min_y;
  // Steps run along the long side, lanes across it.
  const bool transposed = across_y <= across_x;
  const double long_side = transposed ? across_x : across_y;
  const double short_side = transposed ? across_y : across_x;
  const std::int64_t ns = sat_i32(std::floor(long_side / pitch));
  const std::int64_t nl = sat_i32(std::floor(short_side / (2 * pitch)));
  // At least three steps are needed, since a trace runs two steps or more. The upper limits keep
  // the casts to 32 bits below in range.
  if (ns + 1 <= 2 || nl < 0 || ns + 1 > INT32_MAX || nl + 1 > INT32_MAX) return std::nullopt;
  CircuitGrid grid;
  grid.occupancy.assign(static_cast<std::size_t>(nl + 1), std::vector<std::uint8_t>(static_cast<std::size_t>(ns + 1), 0));
  grid.origin = {box->min_x, box->min_y};
  grid.pitch = pitch;
  grid.lanes = static_cast<std::int32_t>(nl + 1);
  grid.steps = static_cast<std::int32_t>(ns + 1);
  grid.transposed = transposed;
  // What the whole pitches leave over is split between both ends. A long side of 30 at pitch 2.84
  // holds 10 pitches, so 11 steps, with 0.8 left at each end.
  grid.lane_offset = (short_side - 2 * pitch * static_cast<double>(nl)) / 2;
  grid.step_offset = (long_side - pitch * static_cast<double>(ns)) / 2;
  return grid;
}

Result<std::vector<Polygon>> trace_circuit(const FretworkField& f) {
  std::optional<CircuitGrid> built = circuit_grid(f);
  if (!built) return std::vector<Polygon>{};
  CircuitGrid& grid = *built;
  const CircuitSizes sizes = circuit_sizes(f);
  // The fixed starting state makes equal fields give equal shapes.
  FretworkRandom random(kCircuitState);

  // Loose pads first, then random traces, then a trace tried from every node,
  // then more pads in what is left: each pass only uses cells the earlier left.
  KOLVO_TRY(std::vector<Polygon> shapes, scatter_grid_pads(grid, random, 0.04, sizes.trace_width));
  // Eight random starts per cell: 5 lanes of 11 steps give 440 tries, many of which may find no
  // room.
  const std::int64_t starts = 8 * static_cast<std::int64_t>(grid.lanes) * grid.steps;
  for (std::int64_t n = 0; n < starts; ++n) {
    // The lane is drawn before the step; swapping the two lines would change the pattern.
    const std::int32_t lane = random.below(grid.lanes);
    const std::int32_t step = random.below(grid.steps);
    KOLVO_TRY_STATUS(append_trace(shapes, grid, lane, step, random, sizes));
  }
  for (std::int32_t lane = 0; lane < grid.lanes; ++lane) {
    for (std::int32_t step = 0; step < grid.steps; ++step) {
      KOLVO_TRY_STATUS(append_trace(shapes, grid, lane, step, random, sizes));
    }
  }
  KOLVO_TRY(std::vector<Polygon> pads, scatter_grid_pads(grid, random, 0.6, sizes.trace_width));
  for (Polygon& pad : pads) shapes.push_back(std::move(pad));
  return shapes;
}

}  // namespace kolvo::product
