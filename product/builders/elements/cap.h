// The opening of a plate that holds the heads of its ring of walls: the ring
// walk of the rounded opening, with a slot out of every side through which
// that side's T-head passes and two nubs of plate material standing into the
// slot's far end to grip it. Millimetres, the plate's frame (see ring_walk.h).
#pragma once

#include <span>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct CaptureLugSpec {
  double nub_width = 0.0;      // the largest chord of one nub
  double nub_height = 0.0;     // how far a nub stands into the slot; 0 draws none
  double flats = 0.0;          // centre to every side of the opening
  double corner_radius = 0.0;  // of the slot's two outer corners
  double reach = 0.0;          // centre to the slot's far end
  double fit = 0.0;            // clearance added to the head width
};

// The capture opening of the walls' ring (EvalScope::wall_ring, errors
// unchanged) with corner radius `round`. `head_widths` holds one width per
// wall side in ring order; side i takes the head at (m + ⌊m/2⌋ − i mod m) mod
// m, m the list's length, so that on a square ring the bottom side takes wall
// side 2. An empty list fails with "no tab for side 0". A round of 0 fails
// with the contour builder's zero-length edge.
Result<geometry::Polygon> capture_opening(definition::EvalScope& scope, double flats, double round,
                                          std::span<const double> head_widths, const CaptureLugSpec& spec);

}  // namespace kolvo::product
