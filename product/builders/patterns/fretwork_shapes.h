// Small shape blocks shared by the fretwork styles, the fretwork outline, the
// network cells and the vent generator: the hole-free outer rings of a region,
// corner radii that never overrun their edges, the field as a region, circles,
// and the rule that keeps a traced shape whole, clips it or drops it.
//
// Conventions: millimetres, y up, outer rings counter-clockwise. A region is a
// PolygonSet. Clip-engine failures (a sweep that could not complete) are passed
// on as errors rather than read as empty results.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "definition/kind_records/field_rect.h"

namespace kolvo::product {

// Copies of the regions that are a single outer ring; a region with a hole
// gives nothing.
std::vector<geometry::Polygon> region_outlines(const geometry::PolygonSet& set);

// The radius to use at corner c between its neighbours p and n: r, cut back so
// that the fillet touches each edge no farther than 0.45 × the shorter edge
// from the corner. A zero-length edge leaves r.
double corner_radius_limit(geometry::Point p, geometry::Point c, geometry::Point n, double r);

// The ring through the points with every corner rounded by r (each cut back by
// corner_radius_limit); sharp corners when r <= 0.
Result<geometry::Polygon> rounded_polygon_clamped(std::span<const geometry::Point> points, double r);

// The field (x[0]..x[1], y[0]..y[1]) as a one-rectangle region; the
// rectangle's errors.
Result<geometry::PolygonSet> rect_region(const definition::FieldRect& field);
// The field shrunk by m on every side; empty when 2m reaches its width or height.
Result<geometry::PolygonSet> inset_rect_region(const definition::FieldRect& field, double m);
// A circle as a one-polygon region; "radius must be > 0, got {}".
Result<geometry::PolygonSet> circle_region(double x, double y, double radius);
// One circle per (x, y, r) triple, in order; the first failure is the result.
Result<std::vector<geometry::Polygon>> circles_from_triples(std::span<const std::array<double, 3>> triples);

// The shape itself when its bounds lie inside the region's bounds; else its
// hole-free pieces within the region when `clip`, else nothing. Only bounds are
// compared for the whole case, so a shape over a notch of the region stays
// whole. An empty region gives nothing.
Result<std::vector<geometry::Polygon>> fit_shape_to_region(const geometry::Polygon& shape,
                                                           const geometry::PolygonSet& region, bool clip);
// fit_shape_to_region, keeping only the pieces of at least `fraction` of the
// shape's area (drops slivers left by clipping at the field's edge).
Result<std::vector<geometry::Polygon>> fit_shape_keep_large(const geometry::Polygon& shape,
                                                            const geometry::PolygonSet& region, bool clip,
                                                            double fraction);

}  // namespace kolvo::product
