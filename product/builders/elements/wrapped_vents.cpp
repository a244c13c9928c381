/*
 * Cuts one wall's openings out of a pattern laid over the whole unrolled band. The band's cells
 * come from a store of one entry per thread, are shifted into the wall's coordinates and sorted
 * into whole and trimmed; only the trimmed ones are checked against the keep-outs again and
 * finished. Traced fretwork has a second store that works the same way. An entry is written only
 * after its generator has succeeded.
 */
#include "product/builders/elements/wrapped_vents.h"

#include <optional>
#include <utility>
#include <vector>

#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_outline.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "part/polygon_moves.h"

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

// A band's openings, laid out once: every panel of a ring cuts its share, so
// later panels (built in turn on one thread) take a copy. One entry per
// thread, replaced by the next band; inputs are compared exactly.
struct BandEntry {
  Rect rect;
  VentSpec spec;
  std::vector<Polygon> cells;
};

// The entry lives as long as its thread and is reached by no other through this function, so it
// needs no lock.
std::optional<BandEntry>& last_band() {
  thread_local std::optional<BandEntry> last;
  return last;
}

Result<std::vector<Polygon>> band_openings(const Rect& band_rect, const VentSpec& band_spec) {
  std::optional<BandEntry>& last = last_band();
  if (last && last->rect == band_rect && last->spec == band_spec) return last->cells;
  // Emptied before the new layout starts, so a failed layout leaves no entry behind and the next
  // call tries again.
  last.reset();
  KOLVO_TRY(std::vector<Polygon> cells, vent_openings(band_rect, band_spec));
  // The entry gets its own copy, because callers are free to move polygons out of the list they
  // receive.
  last = BandEntry{band_rect, band_spec, cells};
  return cells;
}

// The finished openings of one fretwork field, with the style and field that produced them as the
// key.
struct FretworkEntry {
  FretworkStyle style;
  FretworkField field;
  std::vector<Polygon> openings;
};

// Decides whether kept openings may be reused. A field member that affects the openings must be
// compared here, or a changed field would get the old openings back.
bool same_field(const FretworkField& a, const FretworkField& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.web == b.web &&
         a.min_hole == b.min_hole && a.corner == b.corner && a.clip == b.clip;
}

std::optional<FretworkEntry>& last_fretwork() {
  thread_local std::optional<FretworkEntry> last;
  return last;
}

}  // namespace

Result<std::vector<Polygon>> wrapped_fretwork_openings(FretworkStyle style, const FretworkField& field) {
  std::optional<FretworkEntry>& last = last_fretwork();
  if (last && last->style == style && same_field(last->field, field)) return last->openings;
  last.reset();
  KOLVO_TRY(std::vector<Polygon> cells, trace_fretwork(style, field));
  // Web, smallest hole and corner shape the outlines, and all three are part of the compared
  // field, so the finished openings can be kept rather than the traced cells.
  KOLVO_TRY(std::vector<Polygon> openings, fretwork_outline(cells, field.web, field.min_hole, field.corner));
  last = FretworkEntry{style, field, openings};
  return openings;
}

void forget_wrapped_vent_band() {
  last_band().reset();
  last_fretwork().reset();
}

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
    // Cells far from the region (most of a ring's band) are passed over
    // before they are moved.
    const Rect& at = cell.bounds();
    // The 1e-6 margin makes this quick test looser than the exact one after the move, so rounding
    // cannot lose a cell that just touches. With a shift of −300, a cell at band x 390 to 396
    // lands at 90 to 96 and is passed over for a region starting at 100.
    if (region.max_x < at.min_x + x_shift - 1e-6 || at.max_x + x_shift + 1e-6 < region.min_x ||
        region.max_y < at.min_y - 1e-6 || at.max_y + 1e-6 < region.min_y) {
      continue;
    }
    KOLVO_TRY(Polygon moved, part::translated_polygon(cell, x_shift, 0.0));
    const Rect box = moved.bounds();
    if (region.max_x < box.min_x || box.max_x < region.min_x || region.max_y < box.min_y ||
        box.max_y < region.min_y) {
      continue;
    }
    // The region is a rectangle, so a cell whose box lies within it lies within it too. A box
    // flush with the edge counts as whole.
    if (region.min_x <= box.min_x && box.max_x <= region.max_x && region.min_y <= box.min_y &&
        box.max_y <= region.max_y) {
      sorted.whole.push_back(std::move(moved));
      continue;
    }
    if (!clip) continue;
    auto piece = geometry::polygon_intersection(PolygonSet({std::move(moved)}), window);
    if (!piece) return fail(piece.error().text());
    // One cell can leave several pieces, and each becomes an opening of its own.
    for (Polygon& ring : region_outlines(*piece)) sorted.trimmed.push_back(std::move(ring));
  }
  return sorted;
}

Result<std::vector<Polygon>> wrapped_vent_cells(const Rect& region, const VentSpec& cell_spec, const WrapBand& band) {
  VentSpec band_spec = cell_spec;
  // Trimming at the band's own edges is always on, while the caller's clip setting decides what
  // happens at this wall's region edge further down.
  band_spec.clip_edges = true;
  KOLVO_TRY(Rect band_rect, checked_rect(0.0, band.y0, band.total, band.y1));
  // The offset takes no part in the lookup, so walls that differ only in where they start share
  // one layout.
  KOLVO_TRY(std::vector<Polygon> cells, band_openings(band_rect, band_spec));
  KOLVO_TRY(RegionCells sorted, cells_within_region(cells, -band.offset, region, cell_spec.clip_edges));

  std::vector<Rect> windows;
  for (const Rect& k : cell_spec.keep_outs) {
    KOLVO_TRY(Rect moved, checked_rect(k.min_x - band.offset, k.min_y, k.max_x - band.offset, k.max_y));
    // With offset 300 and web 2, a keep-out at band x 320 to 340 becomes a window from 18 to 42 on
    // this wall.
    KOLVO_TRY(Rect grown, checked_rect(moved.min_x - cell_spec.min_web, moved.min_y - cell_spec.min_web,
                                       moved.max_x + cell_spec.min_web, moved.max_y + cell_spec.min_web));
    windows.push_back(grown);
  }
  std::vector<Polygon> pieces;
  for (Polygon& piece : sorted.trimmed) {
    bool clear = true;
    // Boxes are compared rather than shapes, so a piece is dropped even when only its box touches
    // a window.
    for (const Rect& window : windows) clear = clear && !boxes_meet(piece.bounds(), window);
    if (clear) pieces.push_back(std::move(piece));
  }
  // Whole cells skip this step and keep the shape the band gave them.
  KOLVO_TRY(std::vector<Polygon> finished, fretwork_vent_openings(pieces, cell_spec.min_web, cell_spec.corner));
  std::vector<Polygon> result = std::move(sorted.whole);
  for (Polygon& piece : finished) result.push_back(std::move(piece));
  return result;
}

}  // namespace kolvo::product
