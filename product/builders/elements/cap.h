// A plate opening holding its walls' heads: the rounded opening with a slot
// per side for its T-head and two nubs at the slot's far end gripping it.
// Millimetres, the plate's frame (ring_walk.h).
#pragma once

#include <span>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct CaptureLugSpec {
  double nub_width = 0.0;      // largest chord
  double nub_height = 0.0;     // into the slot; 0 draws none
  double flats = 0.0;          // centre to every side of the opening
  double corner_radius = 0.0;  // of the slot's two outer corners
  double reach = 0.0;          // centre to the slot's far end
  double fit = 0.0;            // clearance added to the head width
};

// On EvalScope::wall_ring (its errors unchanged). `head_widths` is one per wall
// side in ring order; side i takes (m + ⌊m/2⌋ − i mod m) mod m, m the list's
// length, so a square ring's bottom takes wall side 2. Fails with
// "no tab for side 0" on an empty list, the contour builder's zero-length edge on round 0.
Result<geometry::Polygon> capture_opening(definition::EvalScope& scope, double flats, double round,
                                          std::span<const double> head_widths, const CaptureLugSpec& spec);

}  // namespace kolvo::product
