/*
 * Cuts one region's share out of a vent pattern laid over a longer band, so that regions at
 * different offsets can show one continuous pattern. The cells are generated in band coordinates,
 * shifted into the region's, and sorted into whole cells and pieces trimmed at its border. Pieces
 * near a keep-out are dropped, the rest are finished with the web and corner sizes, and whole
 * cells lead the result.
 */
#include "product/build/elements/wrapped_vents.h"

#include <utility>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "product/build/patterns/fretwork_outline.h"
#include "product/build/patterns/fretwork_shapes.h"
#include "product/part/polygon_moves.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;

namespace {

Result<Rect> checked_rect(double x0, double y0, double x1, double y1) {
  auto rect = Rect::create(x0, y0, x1, y1);
  if (!rect) return fail(rect.error().message);  // the rectangle's own sentence
  return *rect;
}

// Boxes that overlap or touch.
bool boxes_meet(const Rect& a, const Rect& b) {
  return a.max_x >= b.min_x && b.max_x >= a.min_x && a.max_y >= b.min_y && b.max_y >= a.min_y;
}

}  // namespace

VentSpec box_vent_spec(double size, std::vector<Rect> keep_outs, double web, double corner, bool clip,
                       TilePattern pattern) {
  VentSpec cell_spec;
  cell_spec.sizing = VentSizing::size(size);
  cell_spec.keep_outs = std::move(keep_outs);
  cell_spec.min_web = web;
  cell_spec.min_hole = 0.0;
  cell_spec.corner = corner;
  cell_spec.fit = false;
  cell_spec.clip_edges = clip;
  cell_spec.pattern = pattern;
  return cell_spec;
}

Result<RegionCells> cells_within_region(const std::vector<Polygon>& cells, double x_shift, const Rect& region,
                                        bool clip) {
  auto frame = Polygon::rect(region.min_x, region.min_y, region.max_x - region.min_x, region.max_y - region.min_y);
  if (!frame) return fail(frame.error().text());
  const PolygonSet window({*frame});
  RegionCells sorted;
  for (const Polygon& cell : cells) {
    KOLVO_TRY(Polygon moved, translated_polygon(cell, x_shift, 0.0));
    const Rect box = moved.bounds();
    if (region.max_x < box.min_x || box.max_x < region.min_x || region.max_y < box.min_y ||
        box.max_y < region.min_y) {
      continue;
    }
    if (region.min_x <= box.min_x && box.max_x <= region.max_x && region.min_y <= box.min_y &&
        box.max_y <= region.max_y) {
      sorted.whole.push_back(std::move(moved));
      continue;
    }
    // A cell across the border is dropped whole unless clipping is on; clipped, it may leave more
    // than one ring.
    if (!clip) continue;
    auto piece = geometry::polygon_intersection(PolygonSet({std::move(moved)}), window);
    if (!piece) return fail(piece.error().text());
    for (Polygon& ring : region_outlines(*piece)) sorted.trimmed.push_back(std::move(ring));
  }
  return sorted;
}

Result<std::vector<Polygon>> wrapped_vent_cells(const Rect& region, const VentSpec& cell_spec, const WrapBand& band) {
  // The band's pattern is generated with edge clipping on whatever the caller chose; that choice
  // still decides what happens at the region's border.
  VentSpec band_spec = cell_spec;
  band_spec.clip_edges = true;
  KOLVO_TRY(Rect band_rect, checked_rect(0.0, band.y0, band.total, band.y1));
  KOLVO_TRY(std::vector<Polygon> cells, vent_openings(band_rect, band_spec));
  // With an offset of 100 and a region from x 0 to 50, a band cell at 120 to 130 lands at 20 to 30
  // and can stay whole; one at 145 to 155 lands at 45 to 55 and is clipped or dropped.
  KOLVO_TRY(RegionCells sorted, cells_within_region(cells, -band.offset, region, cell_spec.clip_edges));

  std::vector<Rect> windows;
  // Keep-outs come in band coordinates too: 120 to 130 with offset 100 and web 2 becomes 18 to 32.
  for (const Rect& k : cell_spec.keep_outs) {
    KOLVO_TRY(Rect moved, checked_rect(k.min_x - band.offset, k.min_y, k.max_x - band.offset, k.max_y));
    KOLVO_TRY(Rect grown, checked_rect(moved.min_x - cell_spec.min_web, moved.min_y - cell_spec.min_web,
                                       moved.max_x + cell_spec.min_web, moved.max_y + cell_spec.min_web));
    windows.push_back(grown);
  }
  std::vector<Polygon> pieces;
  for (Polygon& piece : sorted.trimmed) {
    bool clear = true;
    // Bounding boxes are compared, so a piece goes even when only its box touches a grown
    // keep-out.
    for (const Rect& window : windows) clear = clear && !boxes_meet(piece.bounds(), window);
    if (clear) pieces.push_back(std::move(piece));
  }
  KOLVO_TRY(std::vector<Polygon> finished, fretwork_vent_openings(pieces, cell_spec.min_web, cell_spec.corner));
  std::vector<Polygon> result = std::move(sorted.whole);
  for (Polygon& piece : finished) result.push_back(std::move(piece));
  return result;
}

}  // namespace kolvo::product
