// Turns dense polylines (the samples of flattened Béziers, elliptical arcs,
// font outlines) back into short paths of straight edges and circular arcs.
// The polyline is the reference: an arc is taken only where every sample lies
// within the tolerance band around its circle and every sample chord's sagitta
// on that circle is within the tolerance; the rest is thinned by Douglas–Peucker.
//
// Conventions: millimetres, y up, angles by atan2. An arc needs at least four
// samples, turns at most 30° per sample step and less than half a turn overall,
// and bulges at least 0.1 mm off its chord.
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

// Douglas–Peucker: the points kept so that every dropped one lies within
// `tolerance` of the kept chain (measured to the chord segment, so spikes that
// run back along a line keep their tips), without recursion. A run of more
// than kSimplifySpan points is simplified span by span (ends kept): repeated
// splits next to one end make it quadratic, and imported artwork can hold
// runs of hundreds of thousands of points.
inline constexpr std::size_t kSimplifySpan = 1024;
std::vector<Point> simplify_polyline(const std::vector<Point>& points, double tolerance);

}  // namespace kolvo::geometry
