/*
 * Lays a tile pattern over a part's face and adds it as outlines, as a filled block or as the face
 * with the cells cut out. The cells come from the vent generator over a box larger than the face,
 * so those crossing its edge exist and can be trimmed. The inverted look subtracts them from the
 * face less its keep-outs; the other looks intersect them with the face. Slivers left by these
 * operations are dropped before the part receives the result.
 */
#include "product/builders/patterns/part_patterns.h"

#include <cmath>

#include "geometry/boolean_ops.h"
#include "mark/part_art.h"
#include "product/builders/patterns/vent_openings.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using part::PartGeometry;

namespace {

constexpr char kPatternBlock[] = "pattern";

// Boxes that merely touch count as overlapping; the exact cut comes later.
bool boxes_overlap(const Rect& a, const Rect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

Result<Rect> checked_rect(double min_x, double min_y, double max_x, double max_y) {
  auto rect = Rect::create(min_x, min_y, max_x, max_y);
  if (!rect) return fail(rect.error().text());
  return *rect;
}

}  // namespace

Result<PartGeometry> apply_patterns(PartGeometry part, const PolygonSet& face, TilePattern pattern, double cell_size,
                                    std::span<const Rect> keep_outs, PatternMode mode) {
  if (face.empty()) return part;
  const Rect& bounds = face.bounds();
  const double grow = 2 * cell_size;
  KOLVO_TRY(Rect box, checked_rect(bounds.min_x - grow, bounds.min_y - grow, bounds.max_x + grow,
                                   bounds.max_y + grow));
  KOLVO_TRY(std::vector<Polygon> cells, pattern_cells(box, pattern, cell_size, keep_outs));
  std::vector<Polygon> reaching;
  for (Polygon& cell : cells) {
    if (boxes_overlap(cell.bounds(), bounds)) reaching.push_back(std::move(cell));
  }
  // This holds for the inverted look too: without any cell in reach the part stays as it was, not
  // covered by a solid block.
  if (reaching.empty()) return part;
  if (mode == PatternMode::Inverted) {
    // Cells alone do not mark the keep-outs here: what is not subtracted becomes part of the
    // block, so each keep-out must be cut from the face first.
    KOLVO_TRY(PolygonSet area, face_minus_keepouts(face, keep_outs, cell_size * kPatternWebPerCell));
    KOLVO_TRY(std::vector<Polygon> block, face_minus_polygons(area, reaching));
    return add_pattern_block(std::move(part), std::move(block));
  }
  auto trimmed = geometry::polygon_intersection(PolygonSet(std::move(reaching)), face);
  if (!trimmed) return fail(trimmed.error().text());
  // `face` is read only for the inverted look, which has already returned above.
  return apply_pattern_polygons(std::move(part), drop_degenerate_polygons(trimmed->polygons()), face, mode);
}

Result<std::vector<Polygon>> pattern_cells(const Rect& rect, TilePattern pattern, double cell_size,
                                           std::span<const Rect> keep_outs) {
  VentSpec spec;
  spec.sizing = VentSizing::target_open(0.75);
  spec.keep_outs.assign(keep_outs.begin(), keep_outs.end());
  // Web and hole both follow cell_size, so the pattern keeps its proportions at any size.
  spec.min_web = cell_size * kPatternWebPerCell;
  spec.min_hole = cell_size;
  spec.corner = 0;
  spec.fit = false;
  spec.clip_edges = false;
  spec.pattern = pattern;
  return vent_openings(rect, spec);
}

// Subtracts the keep-outs one after another, each grown by the margin on all sides: 10 to 20 with
// margin 0.5 removes 9.5 to 20.5. Overlapping ones are harmless, as the second cut finds less left
// to remove.
Result<PolygonSet> face_minus_keepouts(const PolygonSet& face, std::span<const Rect> keep_outs, double margin) {
  PolygonSet region = face.clone();
  for (const Rect& k : keep_outs) {
    KOLVO_TRY(Rect grown, checked_rect(k.min_x - margin, k.min_y - margin, k.max_x + margin, k.max_y + margin));
    auto hole = Polygon::rect(grown.min_x, grown.min_y, grown.max_x - grown.min_x, grown.max_y - grown.min_y);
    if (!hole) return fail(hole.error().text());
    auto rest = geometry::polygon_difference(region, {std::move(hole).value()});
    if (!rest) return fail(rest.error().text());
    region = std::move(rest).value();
  }
  return region;
}

std::vector<Polygon> drop_degenerate_polygons(const std::vector<Polygon>& polygons) {
  std::vector<Polygon> kept;
  for (const Polygon& p : polygons) {
    // The absolute value keeps rings of either winding, whose signed areas differ in sign.
    if (std::fabs(p.signed_area()) > 1e-9) kept.push_back(p.clone());
  }
  return kept;
}

Result<std::vector<Polygon>> face_minus_polygons(const PolygonSet& region, const std::vector<Polygon>& polygons) {
  if (polygons.empty()) return drop_degenerate_polygons(region.polygons());
  auto rest = geometry::polygon_difference(region, polygons);
  if (!rest) return fail(rest.error().text());
  return drop_degenerate_polygons(rest->polygons());
}

// Each polygon gets its own token, so the list is sized before the polygons are moved away. An
// empty list adds no block.
Result<PartGeometry> add_pattern_block(PartGeometry part, std::vector<Polygon> polygons) {
  if (polygons.empty()) return part;
  // The part stores tokens as u32; the art layer writes "no glyph" as -1.
  std::vector<std::int32_t> tokens(polygons.size(), static_cast<std::int32_t>(kNoGlyphToken));
  return mark::add_named_polygons(std::move(part), std::move(polygons), kPatternBlock, std::move(tokens));
}

Result<PartGeometry> apply_pattern_polygons(PartGeometry part, std::vector<Polygon> polygons, const PolygonSet& area,
                                            PatternMode mode) {
  // Outlines join the part without a block name, while both filled looks share one. A value
  // outside the three looks falls through to the failure below.
  switch (mode) {
    case PatternMode::Outline:
      return mark::append_polygons(std::move(part), std::move(polygons));
    case PatternMode::Filled:
      return add_pattern_block(std::move(part), std::move(polygons));
    case PatternMode::Inverted: {
      KOLVO_TRY(std::vector<Polygon> block, face_minus_polygons(area, polygons));
      return add_pattern_block(std::move(part), std::move(block));
    }
  }
  return fail("unknown pattern look " + std::to_string(static_cast<int>(mode)));
}

}  // namespace kolvo::product
