// An open or closed chain of vertices with per-edge arc data, the form fitted
// paths come back in and the SVG writer takes. Whether the chain is closed, and
// so how many `arcs` entries it carries, is stated by each operation that makes
// or takes one.
#pragma once

#include <vector>

#include "geometry/edge_arc.h"
#include "geometry/point.h"

namespace kolvo::geometry {

struct Path {
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;  // entry i: the edge from vertex i to vertex i + 1

  friend bool operator==(const Path&, const Path&) = default;
};

}  // namespace kolvo::geometry
