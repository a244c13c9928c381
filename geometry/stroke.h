// The region a round pen of a given half width covers along an open polyline:
// both sides offset, mitered at bends (bevelled past twice the half width),
// half circles at the ends and reversals, cleaned by a non-zero union.
// Millimetres, y up; the left normal of a direction t is (−t.y, t.x). Points
// closer than 1e-9 in both coordinates count as one.
#pragma once

#include <vector>

#include "geometry/edge_arc.h"
#include "geometry/geometry_error.h"
#include "geometry/point.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {

// No points or a half width <= 1e-9 give an empty set, a single distinct
// point the circle of radius half_width about it. Fails with InvalidArgument
// for a NaN or infinite half width or point, and when the union cannot
// complete its sweep.
GeometryResult<PolygonSet> stroke_polyline(const std::vector<Point>& points, double half_width);

// A stroke ring under construction: entry k describes the edge from vertex k
// to vertex k + 1, the last one the closing edge.
struct StrokeRing {
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;

  void append(Point p, EdgeArc e = EdgeArc::straight()) {
    vertices.push_back(p);
    arcs.push_back(e);
  }
};

// How stroke_side turns at interior vertices and how stroke_cap ends a line.
// A join code other than Round and Miter bevels; a cap code other than Round
// and Square adds no cap.
enum class StrokeJoin : int { Round = 0, Miter = 1, Bevel = 2 };
enum class StrokeCap : int { Round = 0, Square = 1, None = 2 };

// Appends the left side of the polyline (at least 2 points, no two consecutive
// equal), start to end. A miter longer than miter_limit · w is bevelled; where
// the line turns straight back, the side goes round the vertex in a half circle.
void stroke_side(StrokeRing& ring, const std::vector<Point>& points, double w, double miter_limit,
                 StrokeJoin join);

// Appends a cap at a line end; `direction` is the unit vector pointing out of the line.
void stroke_cap(StrokeRing& ring, Point end, Point direction, double w, StrokeCap cap);

}  // namespace kolvo::geometry
