// Tile patterns over a part's face, cells sized from one cell size, trimmed to
// the face and added as engraved outlines, a filled "pattern" block, or
// inverted (the face less the cells as the block). Millimetres, y up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "geometry/rect.h"
#include "product/builders/patterns/tile_pattern.h"
#include "part/part_geometry.h"

namespace kolvo::product {

enum class PatternMode : std::uint8_t {
  Outline = 0,   // the cells join the part's plain engraved contours
  Filled = 1,    // the cells as the named block "pattern"
  Inverted = 2,  // the face less the cells as the named block "pattern"
};

// The web between pattern cells: cell size × (2/√3 − 1).
inline constexpr double kPatternWebPerCell = 0.15470053837925168;

// Pattern areas belong to no glyph.
inline constexpr std::uint32_t kNoGlyphToken = 0xFFFFFFFFu;

// A face without polygons or reached by no cell leaves the part unchanged.
// Fails (dropping the part) with the grown box's, vent generator's, keep-outs'
// or polygon builders' errors.
Result<part::PartGeometry> apply_patterns(part::PartGeometry part, const geometry::PolygonSet& face, TilePattern pattern,
                                    double cell_size, std::span<const geometry::Rect> keep_outs, PatternMode mode);

// Whole cells inside `rect`, clear of the keep-outs.
Result<std::vector<geometry::Polygon>> pattern_cells(const geometry::Rect& rect, TilePattern pattern, double cell_size,
                                                     std::span<const geometry::Rect> keep_outs);

Result<geometry::PolygonSet> face_minus_keepouts(const geometry::PolygonSet& face,
                                                 std::span<const geometry::Rect> keep_outs, double margin);

// Keeps those of area above 1e-9.
std::vector<geometry::Polygon> drop_degenerate_polygons(const std::vector<geometry::Polygon>& polygons);

// Slivers dropped.
Result<std::vector<geometry::Polygon>> face_minus_polygons(const geometry::PolygonSet& region,
                                                           const std::vector<geometry::Polygon>& polygons);

// As the named block "pattern", one no-glyph token each.
Result<part::PartGeometry> add_pattern_block(part::PartGeometry part, std::vector<geometry::Polygon> polygons);

// `area` is what the inverted look subtracts them from.
Result<part::PartGeometry> apply_pattern_polygons(part::PartGeometry part, std::vector<geometry::Polygon> polygons,
                                            const geometry::PolygonSet& area, PatternMode mode);

}  // namespace kolvo::product
