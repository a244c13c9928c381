// The arc data of one ring edge. Only kind Arc makes an edge curved; a Chord is a
// straight edge cut from an arc by flattening that still remembers the arc's
// centre and direction; a Straight edge's centre and direction mean nothing.
// Directions are as seen with the y axis pointing up.
#pragma once

#include <cstdint>

#include "geometry/point.h"

namespace kolvo::geometry {

enum class EdgeArcKind : std::uint8_t { Arc = 0, Chord = 1, Straight = 2 };

struct EdgeArc {
  Point centre;
  bool clockwise = false;  // from the edge's start vertex to its end vertex
  EdgeArcKind kind = EdgeArcKind::Straight;

  static EdgeArc arc(Point centre, bool clockwise) { return {centre, clockwise, EdgeArcKind::Arc}; }
  static EdgeArc straight() { return {}; }

  bool is_arc() const { return kind == EdgeArcKind::Arc; }

  friend bool operator==(const EdgeArc&, const EdgeArc&) = default;
};

}  // namespace kolvo::geometry
