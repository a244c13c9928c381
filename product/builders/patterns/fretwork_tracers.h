// trace_fretwork's tracers, one per style: candidate cut-outs by each style's
// rule (in its source file); a field too small for the style gives none.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/geometry_error.h"
#include "geometry/polygon.h"
#include "product/builders/patterns/fretwork_cells.h"
#include "product/builders/patterns/fretwork_style.h"
#include "definition/kind_records/field_rect.h"

namespace kolvo::product {

// A rising sun on the bottom edge of the inner rectangle: a half-disc hub and
// 3 to 16 rays out to the edge.
Result<std::vector<geometry::Polygon>> trace_sunburst(const FretworkField& field);
// An odd row of towers, tallest in the middle, outer ones half height.
Result<std::vector<geometry::Polygon>> trace_skyline(const FretworkField& field);
// Chevron bands with 30° wings stacked from the top down.
Result<std::vector<geometry::Polygon>> trace_chevrons(const FretworkField& field);
// Circles of four sizes scattered over the whole field by seeded dart throwing.
Result<std::vector<geometry::Polygon>> trace_starfield(const FretworkField& field);
// Overlapping scales of concentric rings, each hidden behind the lower rows.
Result<std::vector<geometry::Polygon>> trace_waves(const FretworkField& field);
// 2 : 3 diamonds on two interleaved lattices.
Result<std::vector<geometry::Polygon>> trace_harlequin(const FretworkField& field);
// Eight-pointed stars in a checkerboard with small diamonds.
Result<std::vector<geometry::Polygon>> trace_eight_stars(const FretworkField& field);
// Overlapping circles: lens petals and the concave stars between them.
Result<std::vector<geometry::Polygon>> trace_shippo(const FretworkField& field);
// Rows of half-disc fans with a hub band and a crown of blades.
Result<std::vector<geometry::Polygon>> trace_deco_fans(const FretworkField& field);
// Tumbling blocks: every rhombus of the rhombille tiling cut into three slats.
Result<std::vector<geometry::Polygon>> trace_slatted_cubes(const FretworkField& field);
// A checkerboard of blocks of three stripes, horizontal and vertical alternating.
Result<std::vector<geometry::Polygon>> trace_striped_blocks(const FretworkField& field);
// Rows of dots in hexagonal packing, growing from the top row to the bottom.
Result<std::vector<geometry::Polygon>> trace_halftone(const FretworkField& field);
// Voronoi cells of a jittered grid, shrunk and rounded into pebbles.
Result<std::vector<geometry::Polygon>> trace_pebbles(const FretworkField& field);
// Triangles between jittered nodes of a triangular lattice, struts of web wide.
Result<std::vector<geometry::Polygon>> trace_network(const FretworkField& field);
// Random traces with round pads along a grid of lanes, and loose pads.
Result<std::vector<geometry::Polygon>> trace_circuit(const FretworkField& field);
// The circuit style's empty grid: centred inside a margin of web + pad radius,
// lanes along the longer side (transposed when that is x); none without room
// or when a lane would have fewer than three steps.
std::optional<CircuitGrid> circuit_grid(const FretworkField& field);

inline definition::FieldRect field_rect_of(const FretworkField& f) { return definition::FieldRect{{f.x0, f.x1}, {f.y0, f.y1}}; }

// The failure as the polygon library's sentence.
template <class T>
Result<T> from_geometry(geometry::GeometryResult<T> result) {
  if (!result) return fail(result.error().text());
  return std::move(result).value();
}

}  // namespace kolvo::product
