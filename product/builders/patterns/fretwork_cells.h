// Candidate cut-outs of the network and circuit styles: network cells, circuit
// pads and traces (a short random walk along the grid as a round-ended band).
// The order of draws is part of the behaviour: the same state and grid give the
// same shapes. Millimetres, y up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "product/builders/patterns/fretwork_random.h"

namespace kolvo::product {

// Lanes two pitches apart, steps one pitch apart along them; a cell is taken
// once a pad or trace claims it.
struct CircuitGrid {
  std::vector<std::vector<std::uint8_t>> occupancy;  // per lane, per step: 0 free, 1 taken
  geometry::Point origin;
  double pitch = 0.0;
  double lane_offset = 0.0;  // of lane 0
  double step_offset = 0.0;  // of step 0
  std::int32_t lanes = 0;
  std::int32_t steps = 0;
  bool transposed = false;   // lanes run along x instead of y

  geometry::Point point(std::int64_t lane, std::int64_t step) const;
  // Cells outside the grid or without an occupancy byte count as free.
  bool taken(std::int64_t lane, std::int64_t step) const;
  // Does nothing for a cell that has no occupancy byte.
  void mark(std::int64_t lane, std::int64_t step);
};

// Grouped in rings.
struct NetworkNodes {
  std::vector<std::vector<geometry::Point>> points;
  std::vector<std::vector<double>> radii;
};

// Outside the lists it reads as (0, 0) with radius 0.
struct NodeRef {
  std::uint32_t ring = 0;
  std::int32_t index = 0;
};

// Hole-free pieces of the three nodes' triangle shrunk by web / 2, less the
// node discs, within the field. Fails with the circle's sentence for a node
// radius not above 0.
Result<std::vector<geometry::Polygon>> network_cell(const NetworkNodes& nodes, const std::array<NodeRef, 3>& refs,
                                                    double web, const std::vector<geometry::Polygon>& field);

// Round pads of diameter d at free cells, each cell drawn once with chance p.
Result<std::vector<geometry::Polygon>> scatter_grid_pads(CircuitGrid& grid, FretworkRandom& random, double p,
                                                         double d);

// None without room; else a band w wide along the walk, pads of radius rho at
// both ends, ending 2 to 15 steps on and claiming one cell before and after.
Result<std::optional<geometry::Polygon>> circuit_trace(CircuitGrid& grid, std::int32_t lane, std::int32_t step,
                                                       FretworkRandom& random, double w, double rho);

}  // namespace kolvo::product
