// Cuts a flat face (one outer ring with its holes, straight edges only) into
// triangles for the 3-D solids: holes bridged into the outer ring, ears
// clipped from it. y up; the outer ring counter-clockwise, not closed by a
// repeated point; holes either way; triangles counter-clockwise. A hole's
// bridge pair is offset by 1e-7 mm so the ring never touches itself exactly.
#pragma once

#include <vector>

#include "geometry/point.h"

namespace kolvo::geometry {

struct Triangle {
  Point a;
  Point b;
  Point c;

  friend bool operator==(const Triangle&, const Triangle&) = default;
};

// Never fails: a hole that no rightward ray from it reaches is left out, and
// whatever part of the ring no ear can be cut from stays untriangulated. Arc
// edges must be flattened first (flatten_arcs). Cost: about linear in the
// vertex count for well-shaped faces; the hole joining and the ear tests look
// only at the grid cells under a ray or an ear.
std::vector<Triangle> triangulate(const std::vector<Point>& outer,
                                  const std::vector<std::vector<Point>>& holes);

}  // namespace kolvo::geometry
