// An open or closed chain of vertices with per-edge arc data. Whether it is
// closed, and so how many `arcs` entries it carries, each operation that makes
// or takes one states.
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
