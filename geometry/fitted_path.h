// Turns dense polylines (flattened Béziers, elliptical arcs, font outlines)
// back into short paths of straight edges and circular arcs. An arc is taken
// only where every sample lies within the tolerance of its circle and every
// sample chord's sagitta is within it; the rest is thinned by Douglas–Peucker.
// Millimetres, y up. An arc needs at least four samples, turns at most 30° per
// step and under half a turn overall, and bulges at least 0.1 mm off its chord.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/geometry_error.h"
#include "geometry/path.h"
#include "geometry/point.h"

namespace kolvo::geometry {

class Polygon;

// One entry per vertex, each Straight or Arc. An open path's last entry is
// Straight and describes nothing; a closed path's last entry is its closing
// edge, and a seam vertex lying on a straight side is removed. Duplicate
// samples are dropped; fewer than two distinct samples give a path of that
// many vertices. Fails with InvalidArgument for a tolerance that is not > 0
// (NaN included) or not finite, and for a point that is not finite.
GeometryResult<Path> fit_path(const std::vector<Point>& points, double tolerance, bool closed);

// fit_path of a closed ring, as a polygon (a lone full-circle vertex gets a
// second one, giving two half circles). Fails as fit_path does, or as
// Polygon::with_arcs does when fewer than two vertices remain.
GeometryResult<Polygon> fit_polygon(const std::vector<Point>& points, double tolerance);

// Douglas–Peucker without recursion: every dropped point within `tolerance` of
// the kept chain's chord segment (so spikes running back along a line keep
// their tips). Runs over kSimplifySpan points go span by span (ends kept):
// splits next to one end make it quadratic, and imported artwork can hold runs
// of hundreds of thousands of points.
inline constexpr std::size_t kSimplifySpan = 1024;
std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance);

}  // namespace kolvo::geometry
