// Tile patterns laid over a face of a part: the face's region filled with
// pattern cells sized from one cell size, trimmed to the face and added to the
// part as engraved outlines, as a filled "pattern" block, or inverted (the face
// less the cells as the block). Millimetres, y up.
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
  Outline = 0,   // the trimmed cells join the part's plain engraved contours
  Filled = 1,    // the trimmed cells as the named block "pattern"
  Inverted = 2,  // the face less the cells as the named block "pattern"
};

// The web between pattern cells: cell size × (2/√3 − 1).
inline constexpr double kPatternWebPerCell = 0.15470053837925168;

// The glyph token of pattern areas: they belong to no glyph (all bits set).
inline constexpr std::uint32_t kNoGlyphToken = 0xFFFFFFFFu;

// The part with the face patterned in the given look. A face without polygons,
// or one that no cell reaches, leaves the part unchanged. Errors: the grown
// box, the vent generator, the keep-outs and the polygon builders (the part is
// dropped then).
Result<part::PartGeometry> apply_patterns(part::PartGeometry part, const geometry::PolygonSet& face, TilePattern pattern,
                                    double cell_size, std::span<const geometry::Rect> keep_outs, PatternMode mode);

// The whole cells of the pattern inside `rect`, clear of the keep-outs.
Result<std::vector<geometry::Polygon>> pattern_cells(const geometry::Rect& rect, TilePattern pattern, double cell_size,
                                                     std::span<const geometry::Rect> keep_outs);

// The face less each keep-out grown by `margin`.
Result<geometry::PolygonSet> face_minus_keepouts(const geometry::PolygonSet& face,
                                                 std::span<const geometry::Rect> keep_outs, double margin);

// Copies of the polygons whose area exceeds 1e-9.
std::vector<geometry::Polygon> drop_degenerate_polygons(const std::vector<geometry::Polygon>& polygons);

// The region less the polygons, slivers dropped.
Result<std::vector<geometry::Polygon>> face_minus_polygons(const geometry::PolygonSet& region,
                                                           const std::vector<geometry::Polygon>& polygons);

// The polygons as the named block "pattern", one no-glyph token each.
Result<part::PartGeometry> add_pattern_block(part::PartGeometry part, std::vector<geometry::Polygon> polygons);

// The pattern polygons added in the given look; `area` is the region the
// inverted look subtracts them from.
Result<part::PartGeometry> apply_pattern_polygons(part::PartGeometry part, std::vector<geometry::Polygon> polygons,
                                            const geometry::PolygonSet& area, PatternMode mode);

}  // namespace kolvo::product
