// Shape blocks shared by the fretwork styles and outline, the network cells and
// the vent generator: hole-free rings, corner radii that never overrun their
// edges, field and circle regions, and keeping, clipping or dropping a traced
// shape. Millimetres, y up, outer rings counter-clockwise; a region is a
// PolygonSet. Clip-engine failures are errors, never read as empty results.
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

// The regions that are a single outer ring; one with a hole gives nothing.
std::vector<geometry::Polygon> region_outlines(const geometry::PolygonSet& set);

// r at corner c (neighbours p, n), cut back so the fillet touches each edge
// within 0.45 × the shorter edge of c. A zero-length edge leaves r.
double corner_radius_limit(geometry::Point p, geometry::Point c, geometry::Point n, double r);

// Each corner rounded by r cut back by corner_radius_limit; sharp when r <= 0.
Result<geometry::Polygon> rounded_polygon_clamped(std::span<const geometry::Point> points, double r);

// (x[0]..x[1], y[0]..y[1]) as a one-rectangle region; the rectangle's errors.
Result<geometry::PolygonSet> rect_region(const definition::FieldRect& field);
// Empty when 2m reaches the width or height.
Result<geometry::PolygonSet> inset_rect_region(const definition::FieldRect& field, double m);
// Fails with "radius must be > 0, got {}".
Result<geometry::PolygonSet> circle_region(double x, double y, double radius);
// One per (x, y, r) triple, in order; the first failure is the result.
Result<std::vector<geometry::Polygon>> circles_from_triples(std::span<const std::array<double, 3>> triples);

// The shape whole when its bounds lie in the region's bounds (so a shape over
// a notch stays whole); else its hole-free pieces within when `clip`, else
// nothing. An empty region gives nothing.
Result<std::vector<geometry::Polygon>> fit_shape_to_region(const geometry::Polygon& shape,
                                                           const geometry::PolygonSet& region, bool clip);
// Keeps only pieces of at least `fraction` of the shape's area (drops slivers
// clipped at the field's edge).
Result<std::vector<geometry::Polygon>> fit_shape_keep_large(const geometry::Polygon& shape,
                                                            const geometry::PolygonSet& region, bool clip,
                                                            double fraction);

}  // namespace kolvo::product
